/*
 * Adds a layout's animations and event handlers to a JSON dump, and can run a layout for a fixed
 * time to produce a state worth dumping. loadAndRun() loads the layout, steps the director and
 * returns a root with its reader; addSections() takes such a pair, numbers the tree under the root
 * and refers to nodes by those numbers. The ids match the node part of the dump only if both start
 * from the same root.
 */
#include "framework/animation/KelScriptDump.h"

#include <cmath>
#include <unordered_map>

#include "engine/core/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TransitionScene.h"
#include "framework/KelDirector.h"
#include "framework/animation/KelAnimation.h"
#include "framework/animation/KelAnimationManager.h"
#include "framework/animation/KelEasing.h"
#include "framework/debug/LayoutDump.h"
#include "framework/event/KelEventHandler.h"
#include "framework/reader/CleanUpNode.h"
#include "framework/reader/KelReader.h"

namespace kel {

namespace {

using Allocator = rapidjson::Document::AllocatorType;

// Copies the characters into the document's allocator, so temporaries such as the result of
// getValueText() may be passed.
rapidjson::Value text(const std::string& s, Allocator& a) {
    return rapidjson::Value(s.c_str(), rapidjson::SizeType(s.size()), a);
}

// The same pre-order numbering as the node part of the dump.
void numberNodes(const engine::Node* n, std::unordered_map<const engine::Ref*, int>& ids, int& next) {
    // A node gets its id before its children: a root with children A and B, where A has one child,
    // gives root 0, A 1, A's child 2, B 3.
    ids[n] = next++;
    for (const engine::Node* child : n->getChildren())
        numberNodes(child, ids, next);
}

rapidjson::Value idOf(const std::unordered_map<const engine::Ref*, int>& ids, const engine::Ref* r) {
    auto it = ids.find(r);
    // JSON null for a null pointer or an object outside the numbered tree; 0 would mean the root.
    return it == ids.end() ? rapidjson::Value() : rapidjson::Value(it->second);
}

rapidjson::Value channelValue(KelChannel* c, Allocator& a) {
    rapidjson::Value v(rapidjson::kObjectType);
    v.AddMember("type", text(c->type, a), a);
    // The raw setting: -1 is written as -1, not as the number of plays it stands for.
    v.AddMember("loop", c->loop, a);
    v.AddMember("unitTime", LayoutDump::number(c->unitTime), a);
    v.AddMember("delay", LayoutDump::number(c->delay), a);
    rapidjson::Value frames(rapidjson::kArrayType);
    for (const auto& f : c->getFrames()) {
        rapidjson::Value fv(rapidjson::kObjectType);
        fv.AddMember("index", f->frameIndex, a);
        fv.AddMember("easing", text(getEasingName(f->easingType), a), a);
        fv.AddMember("kind", text(f->getFrameKind(), a), a);
        fv.AddMember("value", text(f->getValueText(), a), a);
        // PushBack() and AddMember() move the value and leave the source null, so an object is
        // filled completely before it is attached, and each pass starts a new one.
        frames.PushBack(fv, a);
    }
    v.AddMember("keyFrames", frames, a);
    return v;
}

}  // namespace

void KelScriptDump::addSections(rapidjson::Document& doc, engine::Ref* root, KelReader* reader) {
    Allocator& a = doc.GetAllocator();
    std::unordered_map<const engine::Ref*, int> ids;
    int next = 0;
    if (auto* node = dynamic_cast<engine::Node*>(root)) numberNodes(node, ids, next);

    rapidjson::Value animations(rapidjson::kArrayType);
    rapidjson::Value handlers(rapidjson::kArrayType);
    // Without a reader both arrays are still added, empty, so the two keys are present either way.
    if (reader) {
        for (KelAnimation* anim : reader->getAnimationManager()->getAnimations()) {
            rapidjson::Value v(rapidjson::kObjectType);
            v.AddMember("name", text(anim->getName(), a), a);
            v.AddMember("tag", anim->getActionTag(), a);
            v.AddMember("node", idOf(ids, anim->getObject()), a);
            v.AddMember("auto", anim->isAuto(), a);
            v.AddMember("unitTime", LayoutDump::number(anim->getUnitTime()), a);
            v.AddMember("loop", anim->getLoop(), a);
            v.AddMember("next", text(anim->getNext(), a), a);
            v.AddMember("delay", LayoutDump::number(anim->getDelay()), a);
            v.AddMember("duration", LayoutDump::number(anim->getDuration()), a);
            v.AddMember("playing", anim->isPlaying(), a);
            rapidjson::Value channels(rapidjson::kArrayType);
            for (const auto& c : anim->getChannels())
                channels.PushBack(channelValue(c.get(), a), a);
            v.AddMember("channels", channels, a);
            animations.PushBack(v, a);
        }
        for (const auto& h : reader->m_eventHandlers) {
            rapidjson::Value v(rapidjson::kObjectType);
            v.AddMember("event", text(h->getEventName(), a), a);
            v.AddMember("key", text(h->getKeyName(), a), a);
            v.AddMember("target", idOf(ids, h->getTarget()), a);
            rapidjson::Value actions(rapidjson::kArrayType);
            for (const auto& act : h->getActions()) {
                rapidjson::Value av(rapidjson::kObjectType);
                av.AddMember("verb", text(act->getName(), a), a);
                // The action's own target text, unlike the handler's target above, which is a node
                // id.
                av.AddMember("target", text(act->getTarget(), a), a);
                av.AddMember("params", text(act->getParams(), a), a);
                av.AddMember("delay", LayoutDump::number(act->getDelay()), a);
                actions.PushBack(av, a);
            }
            v.AddMember("actions", actions, a);
            handlers.PushBack(v, a);
        }
    }
    doc.AddMember("animations", animations, a);
    doc.AddMember("handlers", handlers, a);
}

KelReader* KelScriptDump::readerOf(const engine::Ref* root) {
    auto* node = dynamic_cast<const engine::Node*>(root);
    if (!node) return nullptr;
    // Looks at direct children only, and the first CleanUpNode decides, even if its reader is
    // null.
    for (engine::Node* child : node->getChildren())
        if (auto* cleanUp = dynamic_cast<CleanUpNode*>(child)) return cleanUp->getReader();
    return nullptr;
}

KelScriptDump::Run KelScriptDump::loadAndRun(const std::string& path, float seconds) {
    engine::Node* root = KelDirector::load(nullptr, path, nullptr);
    if (!root) return {};
    // Weak: a layout that replaces its own scene frees this tree during the run.
    engine::WeakPtr<engine::Node> loaded(root);
    auto* director = engine::Director::getInstance();
    engine::Scene* scene = dynamic_cast<engine::Scene*>(root);
    // A layout that is not a scene ends up one level below the wrapping scene, and its reader's
    // CleanUpNode with it.
    if (!scene) {
        scene = engine::Scene::create();
        scene->addChild(root);
    }
    director->runWithScene(scene);
    director->mainLoop(0);  // the scene switch: the tree enters the stage, time has not moved yet
    // Rounds to whole steps of 1/60 second: 0.5 gives 30 steps, 0.01 gives 1 (from 0.6), 0.008
    // gives none (from 0.48). Fixed steps keep the simulated time independent of the real clock.
    const long frames = seconds > 0 ? std::lround(double(seconds) * 60.0) : 0;
    for (long i = 0; i < frames; ++i)
        director->mainLoop(1.0f / 60);

    engine::Scene* running = director->getRunningScene();
    // During a transition the running scene is the transition itself; the incoming scene holds the
    // layout that is taking over.
    if (auto* transition = dynamic_cast<engine::TransitionScene*>(running))
        running = transition->getInScene();
    Run run;
    // The loaded tree stays the root only while it is alive and belongs to the running scene; if
    // no scene is running, being alive is enough.
    if (engine::Node* r = loaded.get(); r && (!running || r->getScene() == running)) {
        run.root = r;
    } else if (running) {
        // The layout was replaced. The scene itself is the root unless it has no reader and one of
        // its children does; then the first such child is taken, which covers layouts placed
        // inside a plain scene.
        run.root = running;
        if (!readerOf(running)) {
            for (engine::Node* child : running->getChildren())
                if (readerOf(child)) {
                    run.root = child;
                    break;
                }
        }
    }
    // With the loaded tree gone and no scene running, the root is null and so is the reader.
    run.reader = readerOf(run.root.get());
    return run;
}

}  // namespace kel
