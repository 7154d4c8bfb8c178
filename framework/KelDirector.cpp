/*
 * Builds node trees from layout files, shows them as scenes or child nodes, and plays sound at the
 * saved volumes. The scene methods and addNode go through load(), which reads the layout, creates
 * the controllers it names through the KelComponent registry, attaches them and then starts the
 * automatic animations. Classes must therefore be registered before the first layout that names
 * them is loaded. The audio half keeps volumes as whole percentages in UserDefault and remembers
 * the id of the current music track, so that a volume change or a new track can reach it.
 */
#include "framework/KelDirector.h"

#include <algorithm>
#include <vector>

#include "engine/action/ActionComposite.h"
#include "engine/action/ActionInstant.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListener.h"
#include "engine/io/UserDefault.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TransitionScene.h"
#include "framework/KelComponent.h"
#include "framework/animation/KelAnimationManager.h"
#include "framework/reader/KelReader.h"

namespace kel {

namespace {
// These keys name values stored on the device; renaming one makes the saved volume fall back to
// the default.
const char* const kEffectsVolumeKey = "EffectsVolume";
const char* const kMusicVolumeKey = "MusicVolume";
// In percent: the play methods divide by 100, so 50 is passed to the audio engine as 0.5.
constexpr int kDefaultVolume = 50;
}  // namespace

// Created on first use and never deleted, so the destructor does not run for this instance at
// exit.
KelDirector* KelDirector::getInstance() {
    static KelDirector* instance = new KelDirector();
    return instance;
}

KelDirector::KelDirector() {
    // When getInstance() builds the object, this runs while its static is still being initialised,
    // so an implementation of initNetwork must not call getInstance() itself.
    initNetwork();
}

KelDirector::~KelDirector() {
    releaseNetwork();
}

// Replaced by the network half when it is linked in.
__attribute__((weak)) void KelDirector::initNetwork() {}
__attribute__((weak)) void KelDirector::releaseNetwork() {}

// ---- layouts ----

engine::Node* KelDirector::load(engine::Ref* owner, const std::string& path, void* userData) {
    KelReader* reader = KelReader::create();
    engine::Ref* result = reader->read(owner, path);
    if (!result) {
        engine::log("can't find kel file %s ", path.c_str());
        return nullptr;
    }
    auto* root = dynamic_cast<engine::Node*>(result);
    if (!root) {
        engine::log("kel file %s has no node at its root", path.c_str());
        return nullptr;
    }
    // Set before any controller is created, so a controller can already find it on the root when
    // it is attached.
    root->setUserData(userData);

    // One controller per class name, attached to every node that named it. Names are taken in sorted
    // order so that start-up is reproducible.
    std::vector<std::string> names;
    names.reserve(reader->m_components.size());
    for (const auto& entry : reader->m_components)
        names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        KelComponent* controller = KelComponent::createObject(name);
        if (!controller) {
            // An unregistered name costs only that controller: the layout still loads, and its
            // nodes stay without the behaviour.
            engine::log("can't find component %s ", name.c_str());
            continue;
        }
        controller->setName(name);
        controller->m_reader = reader;
        for (const auto& node : reader->m_components[name])
            node->addComponent(controller);
        // The nodes own the controller from here on; it goes when the last of them goes, after its
        // leaveStage has cancelled what it had outstanding.
        controller->release();
    }

    // Comes last, so the controllers are already attached when the first animation starts.
    reader->getAnimationManager()->playAutoAnimations();
    return root;
}

engine::Scene* KelDirector::runScene(const std::string& path) {
    // The cast gives null both when load() failed and when the layout's root is not a Scene; in
    // either case the running scene is left alone.
    auto* scene = dynamic_cast<engine::Scene*>(load(nullptr, path, nullptr));
    if (scene) engine::Director::getInstance()->runWithScene(scene);
    return scene;
}

engine::Scene* KelDirector::replaceScene(const std::string& path, std::string transition, float duration) {
    engine::log("replaceScene %s %s %f", path.c_str(), transition.c_str(), duration);
    auto* scene = dynamic_cast<engine::Scene*>(load(nullptr, path, nullptr));
    if (!scene) return nullptr;
    // The result may be a transition wrapping the loaded scene. Callers get that wrapper back, so
    // they must not assume the returned scene is the layout's root.
    engine::Scene* next = getTransitionScene(transition, duration, scene);
    engine::Director::getInstance()->replaceScene(next);
    return next;
}

engine::Scene* KelDirector::pushScene(const std::string& path, std::string transition, float duration) {
    auto* scene = dynamic_cast<engine::Scene*>(load(nullptr, path, nullptr));
    if (!scene) return nullptr;
    engine::Scene* next = getTransitionScene(transition, duration, scene);
    engine::Director::getInstance()->pushScene(next);
    return next;
}

// With a null parent the node is still loaded and returned, but attached to nothing.
engine::Node* KelDirector::addNode(engine::Node* parent, const std::string& path, void* userData) {
    engine::Node* node = load(nullptr, path, userData);
    if (node && parent) parent->addChild(node);
    return node;
}

engine::Scene* KelDirector::getTransitionScene(std::string name, float duration, engine::Scene* scene) {
    if (!scene) return nullptr;
    static const std::string kPrefix = "Transition";
    // A name without the prefix, the empty one included, means no transition, and the scene is
    // returned as it is.
    if (name.compare(0, kPrefix.size(), kPrefix) != 0) return scene;
    const std::string kind = name.substr(kPrefix.size());
    // The rest of the name must match a type name exactly, case included: "TransitionFade" is
    // looked up as "Fade". An unknown kind, or a transition that cannot be created, falls back to
    // the bare scene, so a wrong name loses the effect but not the scene change.
    for (int i = 0; i < engine::kTransitionTypeCount; ++i) {
        auto type = engine::TransitionType(i);
        if (kind == engine::TransitionScene::typeName(type)) {
            engine::Scene* t = engine::TransitionScene::create(type, duration, scene);
            return t ? t : scene;
        }
    }
    return scene;
}

void KelDirector::enableDialogMode(engine::Node* node, engine::Rect rect, bool closeOnTouchOutside) {
    if (!node) return;
    // The node's own area. (Its bounding box is in the parent's space, which would misplace the area of
    // any node that is not at the parent's origin.)
    if (rect.getMaxX() == 0 && rect.getMaxY() == 0)
        rect = engine::Rect(engine::Vec2::ZERO, node->getContentSize());
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [node, rect, closeOnTouchOutside](engine::Touch* touch, engine::Event*) {
        // The touch is brought into the node's own space because rect is measured there.
        engine::Vec2 p = node->convertToNodeSpace(touch->getLocation());
        if (closeOnTouchOutside && !rect.containsPoint(p)) {
            engine::log("enableDialogMode node name == %s", node->getName().c_str());
            // A node named "chatBg" is only part of its dialog, so its parent is removed and takes
            // the node along; without a parent nothing is removed.
            engine::Node* target = node->getName() == "chatBg" ? node->getParent() : node;
            if (target)
                target->runAction(engine::Sequence::create(engine::DelayTime::create(0.1f),
                                                           engine::RemoveSelf::create(true)));
        }
        // Every touch is claimed, inside the area or outside it and whether or not it closes the
        // dialog. Together with swallowing, this keeps touches from listeners behind it.
        return true;
    };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                                  node);
}

// ---- audio ----

void KelDirector::setEffectsVolume(int volume) {
    // Only the stored value changes; effects already playing keep their volume, and the next
    // playEffect() picks up the new one.
    engine::UserDefault::getInstance()->setIntegerForKey(kEffectsVolumeKey, volume);
}

int KelDirector::getEffectsVolume() {
    // playEffect() asks for the volume on each call, so the stored value is read again only when
    // the UserDefault revision has moved. The revision is taken before the value: a write in
    // between leaves the older number cached and causes another read next time.
    const uint64_t revision = engine::UserDefault::revision();
    if (revision != effectsVolumeRevision) {
        effectsVolume = engine::UserDefault::getInstance()->getIntegerForKey(kEffectsVolumeKey, kDefaultVolume);
        effectsVolumeRevision = revision;
    }
    return effectsVolume;
}

void KelDirector::setMusicVolume(int volume) {
    engine::UserDefault::getInstance()->setIntegerForKey(kMusicVolumeKey, volume);
    // Unlike effects, music that is playing is adjusted at once: 80 becomes 0.8. A negative id
    // means there is no track to adjust.
    if (musicId >= 0) {
        float v = float(volume) / 100;
        engine::AudioEngine::setVolume(musicId, v);
        engine::log("setMusicVolume %d %f", volume, v);
    }
    engine::log("setMusicVolume1 %d %d", musicId, volume);
}

int KelDirector::getMusicVolume() {
    return engine::UserDefault::getInstance()->getIntegerForKey(kMusicVolumeKey, kDefaultVolume);
}

void KelDirector::playEffect(const std::string& path, bool loop) {
    float volume = float(getEffectsVolume()) / 100;
    engine::log("playEffect %s %f", path.c_str(), volume);
    engine::AudioEngine::play2d(path, loop, volume);
}

void KelDirector::playMusic(const std::string& path, bool loop) {
    float volume = float(getMusicVolume()) / 100;
    // The old track is stopped before its id is overwritten; afterwards nothing here could reach
    // it, and two tracks would sound together.
    if (musicId >= 0) engine::AudioEngine::stop(musicId);
    musicId = engine::AudioEngine::play2d(path, loop, volume);
    engine::log("playMusic %s %f musicId= %d", path.c_str(), volume, musicId);
}

void KelDirector::stopMusic() {
    if (musicId >= 0) engine::AudioEngine::stop(musicId);
}

}  // namespace kel
