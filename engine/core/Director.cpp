/*
 * Runs the frame loop and decides which scene is shown. Scene calls only edit the stack and note
 * the next scene; the switch itself happens inside mainLoop(), after updates and before rendering.
 * That way a scene can ask to be replaced from its own callback without being torn down in the
 * middle of it. Ending works the same way: end() sets a flag, and the frame finishes before the
 * scenes are purged.
 */
#include "engine/core/Director.h"

#include "engine/action/ActionManager.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/core/Scheduler.h"
#include "engine/event/EventDispatcher.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TransitionScene.h"

namespace engine {

Director* Director::getInstance() {
    static Director* instance = new Director();
    return instance;
}

Director::Director()
    : m_scheduler(new Scheduler()),
      m_actionManager(new ActionManager()),
      m_eventDispatcher(new EventDispatcher()) {
    AutoreleasePool::getInstance();  // a pool exists before the first frame
}

void Director::setView(View* view) {
    m_view.reset(view);
}

Size Director::getWinSize() const {
    // Without a view the size and origin getters answer zero.
    return m_view ? m_view->getDesignResolutionSize() : Size::ZERO;
}
Size Director::getVisibleSize() const {
    return m_view ? m_view->getVisibleSize() : Size::ZERO;
}
Vec2 Director::getVisibleOrigin() const {
    return m_view ? m_view->getVisibleOrigin() : Vec2::ZERO;
}
Size Director::getFrameSize() const {
    return m_view ? m_view->getFrameSize() : Size::ZERO;
}

void Director::runWithScene(Scene* scene) {
    if (!scene) return;
    // Once anything is running or stacked, this acts as a replace, so the stack doesn't grow.
    if (m_runningScene || !m_sceneStack.empty()) {
        replaceScene(scene);
        return;
    }
    pushScene(scene);
}

void Director::replaceScene(Scene* scene) {
    if (!scene) return;
    if (m_sceneStack.empty()) {
        pushScene(scene);
        return;
    }
    // A transition takes the outgoing scene over itself, so it has to be told whether that scene
    // is to be cleaned up.
    if (auto* t = dynamic_cast<TransitionScene*>(scene)) t->setCleanupOutgoing(true);
    m_sendCleanupToScene = true;
    // The old scene loses its place on the stack, but m_runningScene still refers to it until the
    // switch.
    m_sceneStack.back() = scene;
    m_nextScene = scene;
}

void Director::pushScene(Scene* scene) {
    if (!scene) return;
    if (auto* t = dynamic_cast<TransitionScene*>(scene)) t->setCleanupOutgoing(false);
    // The covered scene stays on the stack and will return, so it exits without cleanup.
    m_sendCleanupToScene = false;
    m_sceneStack.push_back(scene);
    m_nextScene = scene;
}

void Director::popScene() {
    // The last scene can't be popped, which would leave nothing to show.
    if (m_sceneStack.size() <= 1) {
        log("popScene: only one scene on the stack, nothing popped");
        return;
    }
    m_sceneStack.pop_back();
    m_sendCleanupToScene = true;
    m_nextScene = m_sceneStack.back();
}

void Director::popToRootScene() {
    if (m_sceneStack.size() <= 1) return;
    // Scenes between the root and the top never come back: clean them up now.
    while (m_sceneStack.size() > 2) {
        RefPtr<Scene> s = m_sceneStack[m_sceneStack.size() - 2];
        if (s == m_runningScene) break;  // a push is pending over it: it leaves through the switch
        m_sceneStack.erase(m_sceneStack.end() - 2);
        if (s->isRunning()) s->onExit();
        s->cleanup();
    }
    popScene();
}

void Director::end() {
    m_purgeRequested = true;
}

void Director::pause() {
    if (m_paused) return;
    m_paused = true;
}

void Director::resume() {
    if (!m_paused) return;
    m_paused = false;
    // Makes the next timed frame start from zero, so the pause doesn't arrive as one large step.
    m_resetDelta = true;
}

void Director::stopAnimation() {
    m_animating = false;
}

void Director::startAnimation() {
    m_animating = true;
    m_resetDelta = true;
}

void Director::setNextScene() {
    RefPtr<Scene> next = m_nextScene;
    // Cleared before the scene callbacks below, so a scene change requested from onExit() or
    // onEnter() is kept for the next frame.
    m_nextScene = nullptr;
    bool nextIsTransition = dynamic_cast<TransitionScene*>(next.get()) != nullptr;
    // This local reference keeps the outgoing scene alive through its callbacks and the
    // reassignment of m_runningScene.
    RefPtr<Scene> old = m_runningScene;
    // The two can be equal, as when a pending push is popped again; the scene then neither exits
    // nor enters.
    if (old && old != next) {
        if (nextIsTransition) {
            // The outgoing scene isn't exited here: it is handed to the transition.
            static_cast<TransitionScene*>(next.get())->setOutScene(old.get());
        } else {
            if (old->isRunning()) old->onExit();
            if (m_sendCleanupToScene) old->cleanup();
        }
    }
    m_runningScene = next;
    if (next && !next->isRunning()) next->onEnter();
}

void Director::mainLoop(float dt) {
    // While stopped, queued functions, a pending scene and a requested end all wait.
    if (!m_animating) return;
    m_deltaTime = dt;
    // Pausing halts the scheduler, queued functions and actions, but scenes still switch and draw.
    if (!m_paused) {
        m_scheduler->runMainThreadFunctions();
        m_scheduler->update(dt);
        m_actionManager->update(dt);
    }
    if (m_nextScene) setNextScene();
    if (m_renderer && m_runningScene) m_renderer->render(m_runningScene.get());
    ++m_totalFrames;
    // Drained after rendering, so objects autoreleased during this frame last until it has been
    // drawn.
    AutoreleasePool::getInstance()->clear();
    if (m_purgeRequested) {
        m_purgeRequested = false;
        purgeScenes();
        m_ended = true;
    }
}

void Director::mainLoop() {
    auto now = std::chrono::steady_clock::now();
    float dt = 0;
    // The first frame after a reset has no meaningful predecessor, so its step is 0.
    if (!m_resetDelta) dt = std::chrono::duration<float>(now - m_lastFrame).count();
    m_resetDelta = false;
    m_lastFrame = now;
    if (dt < 0) dt = 0;
    mainLoop(dt);
}

void Director::purgeScenes() {
    // The running scene may be missing from the stack when a replacement is pending, so it is
    // handled on its own and skipped in the loop to avoid a second exit or cleanup.
    RefPtr<Scene> running = m_runningScene;
    if (running) {
        if (running->isRunning()) running->onExit();
        running->cleanup();
    }
    for (auto& s : m_sceneStack) {
        if (s != running && s->isRunning()) s->onExit();
        if (s != running) s->cleanup();
    }
    m_sceneStack.clear();
    m_runningScene = nullptr;
    m_nextScene = nullptr;
    AutoreleasePool::getInstance()->clear();
}

void Director::reset() {
    // Scenes go first, while the scheduler, actions and dispatcher they may use still hold their
    // entries. The view and renderer are kept.
    purgeScenes();
    m_scheduler->unscheduleAll();
    // Functions still queued run now instead of leaking into the first frame after the reset.
    m_scheduler->runMainThreadFunctions();
    m_actionManager->removeAllActions();
    m_eventDispatcher->removeAllEventListeners();
    // Frees what the steps since the purge may have autoreleased.
    AutoreleasePool::getInstance()->clear();
    m_paused = false;
    m_animating = true;
    m_ended = false;
    m_purgeRequested = false;
    m_resetDelta = true;
    m_totalFrames = 0;
}

}  // namespace engine
