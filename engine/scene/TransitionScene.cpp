/*
 * Runs a timed handover from one scene to another, as a scene of its own. onEnter starts the
 * incoming scene and a per-frame tick that adds up elapsed time, from which getProgress gives the
 * drawn fraction. When the time is used up, finish takes the outgoing scene off stage and asks the
 * Director to put the incoming scene in the transition's place. m_finished is shared by finish and
 * onExit, so the scenes are wound down by one of them and not by both. The outgoing scene is set
 * separately from create and may be null.
 */
#include "engine/scene/TransitionScene.h"

#include <algorithm>

#include "engine/core/Director.h"

namespace engine {

namespace {
// Indexed by the enum's value, so the order must match TransitionType exactly: Fade is value 16
// and picks the seventeenth name. Note that MoveIn lists T before B, while SlideIn lists B before
// T.
const char* const kNames[kTransitionTypeCount] = {"RotoZoom",
                                                  "JumpZoom",
                                                  "MoveInL",
                                                  "MoveInR",
                                                  "MoveInT",
                                                  "MoveInB",
                                                  "SlideInL",
                                                  "SlideInR",
                                                  "SlideInB",
                                                  "SlideInT",
                                                  "ShrinkGrow",
                                                  "FlipX",
                                                  "FlipY",
                                                  "FlipAngular",
                                                  "ZoomFlipX",
                                                  "ZoomFlipY",
                                                  "Fade",
                                                  "CrossFade",
                                                  "TurnOffTiles",
                                                  "SplitCols",
                                                  "SplitRows",
                                                  "FadeTR",
                                                  "FadeBL",
                                                  "FadeUp",
                                                  "FadeDown",
                                                  "PageTurn",
                                                  "Progress",
                                                  "ProgressRadialCCW",
                                                  "ProgressRadialCW",
                                                  "ProgressHorizontal",
                                                  "ProgressVertical",
                                                  "ProgressInOut",
                                                  "ProgressOutIn"};
const char* const kTickKey = "__transition";
}  // namespace

// There is no range check: type must be one of the declared enumerators, 0 to 32.
const char* TransitionScene::typeName(TransitionType type) {
    return kNames[int(type)];
}

TransitionScene* TransitionScene::create(TransitionType type, float duration, Scene* inScene) {
    // onEnter and tick's path to finish rely on an incoming scene, so none is built without one.
    if (!inScene) return nullptr;
    auto* t = new TransitionScene(type, duration, inScene);
    t->init();
    t->autorelease();
    return t;
}

// A negative duration becomes 0, which getProgress reports as complete and the first tick
// finishes.
TransitionScene::TransitionScene(TransitionType type, float duration, Scene* inScene)
    : m_type(type), m_duration(std::max(0.0f, duration)), m_inScene(inScene) {}

float TransitionScene::getProgress() const {
    if (m_duration <= 0) return 1.0f;
    // The last tick can overshoot, so the ratio is capped: 0.25 of 0.5 gives 0.5, and 0.6 of 0.5
    // gives 1.
    return float(std::min(1.0, m_elapsed / m_duration));
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    m_elapsed = 0;
    m_finished = false;
    // A scene that is already on stage must not be entered a second time.
    if (!m_inScene->isRunning()) m_inScene->onEnter();
    schedule([this](float dt) { tick(dt); }, 0.0f, kTickKey);
}

void TransitionScene::tick(float dt) {
    m_elapsed += dt;
    // The small tolerance absorbs rounding in the summed frame times: 0.9999995 of a duration of 1
    // counts as done instead of costing another frame.
    if (m_elapsed + 1e-6 >= m_duration) finish();
}

void TransitionScene::finish() {
    if (m_finished) return;
    // Set before the scene switch, so that an onExit arriving during replaceScene leaves the
    // incoming scene running.
    m_finished = true;
    unschedule(kTickKey);
    // Replacing the scene may drop the last outside reference to this object while this method is
    // still executing.
    RefPtr<TransitionScene> keep(this);
    if (m_outScene) {
        if (m_outScene->isRunning()) m_outScene->onExit();
        if (m_cleanupOutgoing) m_outScene->cleanup();
    }
    // Puts the in scene where this transition stands on the stack; it is already running.
    Director::getInstance()->replaceScene(m_inScene.get());
}

void TransitionScene::onExit() {
    Scene::onExit();
    // Replaced before finishing (another switch came first): the scenes still have to leave the stage.
    if (!m_finished) {
        m_finished = true;
        if (m_outScene && m_outScene->isRunning()) m_outScene->onExit();
        if (m_inScene && m_inScene->isRunning()) m_inScene->onExit();
    }
}

void TransitionScene::cleanup() {
    Scene::cleanup();
    m_outScene = nullptr;
}

}  // namespace engine
