/*
 * Carries out one named verb, such as starting an animation, changing the scene or hiding a node,
 * with a target and params whose meaning depends on the verb. doDelayAction either runs doAction
 * at once or stores the source and schedules onDelayTime, which later calls the same doAction.
 * doAction compares the verb with the ones it knows and leaves the rest, node verbs and unknown
 * ones alike, to doNodeAction. Names are resolved through m_reader, so without it the animation
 * and callback verbs do nothing. The delay timer and the held state live in the scheduler under
 * this object's address.
 */
#include "framework/event/KelEventAction.h"

#include <vector>

#include "engine/action/ActionManager.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/io/UserDefault.h"
#include "engine/scene/Node.h"
#include "framework/KelDirector.h"
#include "framework/StringUtil.h"
#include "framework/animation/KelAnimationManager.h"
#include "framework/reader/KelReader.h"

namespace kel {

namespace {

// Together with this as the target, the key identifies the delay timer. doDelayAction and
// isPending must use the same one.
const char* const kDelayKey = "doDelayAction";

engine::Scheduler* scheduler() {
    return engine::Director::getInstance()->getScheduler();
}

// The manager's animations, each kept alive: an animation's event handlers may free the whole layout
// while the verb walks the list.
std::vector<engine::RefPtr<KelAnimation>> animationsOf(KelAnimationManager* manager) {
    // The result is a copy of the list, so a handler that adds or removes animations can't
    // invalidate the loop of the caller.
    const std::vector<KelAnimation*>& all = manager->getAnimations();
    return std::vector<engine::RefPtr<KelAnimation>>(all.begin(), all.end());
}

void logTextureInfo() {
    engine::log("CachedTextureInfo: %s", engine::TextureCache::getInstance()->getCachedTextureInfo().c_str());
}

}  // namespace

// The new action is autoreleased, so a caller that wants to keep it must retain it. The reader is
// not set here; until it is, targets and params can't be resolved to objects of the layout.
KelEventAction* KelEventAction::create(const std::string& name, const std::string& target,
                                       const std::string& params, float delay) {
    auto* a = new KelEventAction();
    a->m_name = name;
    a->m_target = target;
    a->m_params = params;
    a->m_delay = delay;
    a->autorelease();
    return a;
}

// The timer's lambda captures a plain this, so it must not outlive the object.
KelEventAction::~KelEventAction() {
    // Also forgets a hold, so no later object at this address starts out held.
    scheduler()->unscheduleAllForTarget(this);
}

// Holding pauses this object as a scheduler target, so it affects only a delayed run. With no
// delay, doDelayAction goes straight to doAction and a hold does not stop it.
void KelEventAction::setHeld(bool held) {
    if (held)
        scheduler()->pauseTarget(this);
    else
        scheduler()->resumeTarget(this);
}

// Tells whether a delayed run is waiting; an action that runs at once is never pending. The
// const_cast is there only because the scheduler takes a non-const target.
bool KelEventAction::isPending() const {
    return scheduler()->isScheduled(kDelayKey, const_cast<KelEventAction*>(this));
}

// Without a source nothing runs, not even verbs that make no use of it. A delay of zero or less
// runs the verb before this call returns.
void KelEventAction::doDelayAction(engine::Ref* source) {
    if (!source) return;
    if (m_delay > 0) {
        // m_source does not keep the source alive, which is why onDelayTime has to test whether it
        // still exists.
        m_source = source;
        // A run already pending keeps its timing; it will use this newer source.
        scheduler()->scheduleOnce([this](float dt) { onDelayTime(dt); }, this, m_delay, kDelayKey);
        return;
    }
    doAction(source);
}

// The order matters here: this action and the source are first held by strong references, and only
// then is the verb run, which may release both.
void KelEventAction::onDelayTime(float) {
    engine::RefPtr<KelEventAction> keep(this);
    engine::RefPtr<engine::Ref> source(m_source.get());
    // Cleared before the verb runs. If the verb triggers this action again, the new source is
    // stored after this line and is not wiped out.
    m_source.reset();
    // A source that is gone (its node was removed and freed meanwhile) runs nothing.
    if (!source) return;
    // The verb may free the layout that owns this action: keep the reader for the rest of the run.
    engine::RefPtr<KelReader> reader(m_reader);
    doAction(source.get());
}

// LayoutLint uses this to recognize verbs, so the list has to match the branches below. A verb
// only in the list would pass the check yet be logged as invalid when run; a verb only in the
// branches would run but be reported as unknown.
bool KelEventAction::isVerb(const std::string& verb) {
    // The verbs of doAction and doNodeAction below, in their order.
    static const char* const kVerbs[] = {"startAnimation",
                                         "stopAnimation",
                                         "stopAllAnimation",
                                         "callback",
                                         "audioEffect",
                                         "playEffect",
                                         "stopAllEffects",
                                         "stopBackgroundMusic",
                                         "playMusic",
                                         "stopMusic",
                                         "addSpriteFramesWithFile",
                                         "removeSpriteFrames",
                                         "removeUnusedSpriteFrames",
                                         "removeSpriteFrameByName",
                                         "removeSpriteFramesFromFile",
                                         "removeAllTextures",
                                         "removeUnusedTextures",
                                         "removeTextureForKey",
                                         "dumpCachedTextureInfo",
                                         "popScene",
                                         "end",
                                         "popToRootScene",
                                         "pause",
                                         "pauseAllTargets",
                                         "resume",
                                         "runScene",
                                         "replaceScene",
                                         "pushScene",
                                         "setUserDefaultBool",
                                         "setUserDefaultInteger",
                                         "setUserDefaultString",
                                         "setUserDefaultFloat",
                                         "addChild",
                                         "hide",
                                         "show",
                                         "toggleVisible",
                                         "removeChildren",
                                         "removeSelf",
                                         "removeNode",
                                         "stopAllActions"};
    // The comparison is exact, so case matters, just as in doAction.
    for (const char* v : kVerbs)
        if (verb == v) return true;
    return false;
}

// An action without a name does nothing and is not logged. Each call runs at most one branch.
void KelEventAction::doAction(engine::Ref* source) {
    if (m_name.empty()) return;
    engine::log("doAction %s", m_name.c_str());
    const std::string& verb = m_name;
    // Null when there is no reader. The animation and callback verbs return in that case; the
    // others do not need the manager.
    KelAnimationManager* manager = m_reader ? m_reader->getAnimationManager() : nullptr;
    // A callback or a handler of the verb may free the layout; the manager holds the callback being run.
    engine::RefPtr<KelAnimationManager> keepManager(manager);
    auto* director = engine::Director::getInstance();
    auto* frames = engine::SpriteFrameCache::getInstance();
    auto* textures = engine::TextureCache::getInstance();
    auto* settings = engine::UserDefault::getInstance();

    if (verb == "startAnimation") {
        if (!manager) return;
        // Names need not be unique: every animation with this name is started, whether or not it
        // is already playing. The stop verbs skip the ones that are not playing.
        for (const auto& a : animationsOf(manager))
            if (a->getName() == m_target) a->playAction();
    } else if (verb == "stopAnimation") {
        if (!manager) return;
        for (const auto& a : animationsOf(manager))
            if (a->isPlaying() && a->getName() == m_target) a->stopAction();
    } else if (verb == "stopAllAnimation") {
        if (!manager) return;
        for (const auto& a : animationsOf(manager))
            if (a->isPlaying()) a->stopAction();
    } else if (verb == "callback") {
        if (!manager) return;
        // A callback takes precedence over an instant action of the same name, and the action is
        // looked up only when there is no callback. The callback also receives its own name, so
        // one function can serve several names. If neither exists, nothing happens.
        if (auto* callback = manager->getCallback(m_target))
            (*callback)(source, m_target);
        else if (engine::CallFunc* action = manager->getInstantAction(m_target))
            action->execute();
    } else if (verb == "audioEffect" || verb == "playEffect") {
        KelDirector::getInstance()->playEffect(m_target, false);
    } else if (verb == "stopAllEffects") {
        // Effects are not tracked; nothing to stop.
    } else if (verb == "stopBackgroundMusic") {
        // Has the same effect as "stopMusic" below.
        KelDirector::getInstance()->stopMusic();
    } else if (verb == "playMusic") {
        KelDirector::getInstance()->playMusic(m_target, true);
    } else if (verb == "stopMusic") {
        KelDirector::getInstance()->stopMusic();
    } else if (verb == "addSpriteFramesWithFile") {
        frames->addSpriteFramesWithFile(m_target);
    } else if (verb == "removeSpriteFrames") {
        frames->removeSpriteFrames();
    } else if (verb == "removeUnusedSpriteFrames") {
        frames->removeUnusedSpriteFrames();
    } else if (verb == "removeSpriteFrameByName") {
        frames->removeSpriteFrameByName(m_target);
    } else if (verb == "removeSpriteFramesFromFile") {
        frames->removeSpriteFramesFromFile(m_target);
    } else if (verb == "removeAllTextures") {
        textures->removeAllTextures();
    } else if (verb == "removeUnusedTextures") {
        // Drops the unused sprite frames as well, and before the textures, then logs what the
        // texture cache still holds.
        frames->removeUnusedSpriteFrames();
        textures->removeUnusedTextures();
        logTextureInfo();
    } else if (verb == "removeTextureForKey") {
        textures->removeTextureForKey(m_target);
    } else if (verb == "dumpCachedTextureInfo") {
        logTextureInfo();
    } else if (verb == "popScene") {
        director->popScene();
    } else if (verb == "end") {
        director->end();
    } else if (verb == "popToRootScene") {
        director->popToRootScene();
    } else if (verb == "pause") {
        director->pause();
    } else if (verb == "pauseAllTargets") {
        // Timers and node actions alike; nothing resumes them by itself.
        director->getScheduler()->pauseAllTargets();
        // The scheduler and the action manager are paused separately, so both calls are needed to
        // stop timers and running actions.
        director->getActionManager()->pauseAllRunningActions();
    } else if (verb == "resume") {
        director->resume();
    } else if (verb == "runScene") {
        KelDirector::getInstance()->runScene(m_target);
    } else if (verb == "replaceScene") {
        doSceneAction(false);
    } else if (verb == "pushScene") {
        doSceneAction(true);
    } else if (verb == "setUserDefaultBool") {
        // Only the exact text "true" stores true. Any other params, such as "TRUE", "1" or
        // nothing, store false.
        settings->setBoolForKey(m_target.c_str(), m_params == "true");
    } else if (verb == "setUserDefaultInteger") {
        settings->setIntegerForKey(m_target.c_str(), StringUtil::stringToInt(m_params));
    } else if (verb == "setUserDefaultString") {
        settings->setStringForKey(m_target.c_str(), m_params);
    } else if (verb == "setUserDefaultFloat") {
        settings->setFloatForKey(m_target.c_str(), StringUtil::stringToFloat(m_params));
    } else if (verb == "addChild") {
        // The source is the parent if it is a node. The params name is used only when it isn't,
        // which differs from doNodeAction, where params win. If both fail, addNode is called with
        // a null parent.
        engine::Node* parent = dynamic_cast<engine::Node*>(source);
        if (!parent && !m_params.empty() && m_reader)
            parent = dynamic_cast<engine::Node*>(m_reader->getRef(m_params));
        KelDirector::getInstance()->addNode(parent, m_target, nullptr);
    } else {
        // Unknown verbs also end up here and are logged there, provided a node is found.
        doNodeAction(source);
    }
}

// Shared by "replaceScene" and "pushScene", which read params in the same way. Params of "fade
// 1.5" give the transition "fade" and 1.5 seconds; "fade" alone gives 0.5 seconds. Pieces after
// the second are ignored.
void KelEventAction::doSceneAction(bool push) {
    // "<transition> <seconds>": one piece gives 0.5 s, none gives no transition and 0.5 s.
    std::vector<std::string> pieces = StringUtil::splitString(m_params, " ");
    std::string transition = pieces.empty() ? std::string() : pieces[0];
    float duration = pieces.size() > 1 ? StringUtil::stringToFloat(pieces[1]) : 0.5f;
    if (push)
        KelDirector::getInstance()->pushScene(m_target, transition, duration);
    else
        KelDirector::getInstance()->replaceScene(m_target, transition, duration);
}

// Picks the node first and then applies the verb. The params name wins over the target name, and
// the target wins over the source: with target "panel" and params "badge" both naming nodes,
// "badge" is the one changed.
void KelEventAction::doNodeAction(engine::Ref* source) {
    engine::Node* node = nullptr;
    if (m_reader && !m_target.empty()) node = dynamic_cast<engine::Node*>(m_reader->getRef(m_target));
    // The source stands in when the target is empty, unknown or not a node, so a handler without a
    // target acts on the node that raised it.
    if (!node) node = dynamic_cast<engine::Node*>(source);
    if (m_reader && !m_params.empty()) {
        // A params name that denotes no node leaves the choice made so far.
        if (auto* named = dynamic_cast<engine::Node*>(m_reader->getRef(m_params))) node = named;
    }
    // Returning here also means that an unknown verb without a node is dropped with no log line.
    if (!node) return;
    // Removing the node from its parent may release the last reference to it, so it is held until
    // the verb has finished.
    engine::RefPtr<engine::Node> keep(node);
    const std::string& verb = m_name;
    if (verb == "hide")
        node->setVisible(false);
    else if (verb == "show")
        node->setVisible(true);
    else if (verb == "toggleVisible")
        node->setVisible(!node->isVisible());
    else if (verb == "removeChildren")
        node->removeAllChildren();
    else if (verb == "removeSelf" || verb == "removeNode")
        node->removeFromParent();
    else if (verb == "stopAllActions")
        node->stopAllActions();
    else
        engine::log("Invalid action %s ", verb.c_str());
}

}  // namespace kel
