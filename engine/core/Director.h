#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/base/Types.h"
#include "engine/core/View.h"

namespace engine {

class ActionManager;
class EventDispatcher;
class Renderer;
class Scene;
class Scheduler;

enum class TexturePixelFormat { RGBA8888, RGB888, RGBA4444, RGB565, A8 };

// Process-wide director: the view and design resolution, the scene stack and the frame loop.
// One frame (mainLoop) runs, in order: the main-thread queue, timers, actions (these three are skipped while
// paused), the pending scene switch, drawing, and the release-pool drain.
class Director {
  public:
    static Director* getInstance();

    // View and geometry. All sizes are (0, 0) until a view exists.
    void setView(View* view);  // takes ownership
    View* getView() const { return m_view.get(); }
    bool hasView() const { return m_view != nullptr; }
    Size getWinSize() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    Size getFrameSize() const;

    // Scenes. Without a transition a switch happens in the next frame: the old scene exits, then the new one
    // enters. With a transition the incoming scene enters when the transition starts and the outgoing one
    // exits when it ends.
    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    void pushScene(Scene* scene);
    // Pops the top scene; with a single scene on the stack this does nothing.
    void popScene();
    void popToRootScene();
    void end();
    bool isEnded() const { return m_ended; }
    Scene* getRunningScene() const { return m_runningScene.get(); }
    Scene* getNextScene() const { return m_nextScene.get(); }
    size_t getSceneStackSize() const { return m_sceneStack.size(); }
    bool isSendCleanupToScene() const { return m_sendCleanupToScene; }

    // Frame loop.
    void pause();
    void resume();
    bool isPaused() const { return m_paused; }
    void stopAnimation();
    void startAnimation();
    bool isAnimating() const { return m_animating; }
    void setAnimationInterval(double seconds) { m_animationInterval = seconds; }
    double getAnimationInterval() const { return m_animationInterval; }
    void mainLoop(float dt);
    // Real-time frame: dt measured from the previous real-time frame (0 after a resume or start).
    void mainLoop();
    unsigned getTotalFrames() const { return m_totalFrames; }
    float getDeltaTime() const { return m_deltaTime; }

    Scheduler* getScheduler() const { return m_scheduler.get(); }
    ActionManager* getActionManager() const { return m_actionManager.get(); }
    EventDispatcher* getEventDispatcher() const { return m_eventDispatcher.get(); }
    void setRenderer(Renderer* renderer) { m_renderer = renderer; }
    Renderer* getRenderer() const { return m_renderer; }

    // Rendering defaults (recorded; the renderer reads them).
    void setDisplayStats(bool on) { m_displayStats = on; }
    bool isDisplayStats() const { return m_displayStats; }
    void setProjection2D() { m_projection2D = true; }
    bool isProjection2D() const { return m_projection2D; }
    void setDepthTest(bool on) { m_depthTest = on; }
    bool isDepthTest() const { return m_depthTest; }
    void setDefaultTexturePixelFormat(TexturePixelFormat f) { m_pixelFormat = f; }
    TexturePixelFormat getDefaultTexturePixelFormat() const { return m_pixelFormat; }

    // Drops every scene, timer, action and listener and drains the pool (tests and shutdown).
    void reset();

  private:
    Director();
    void setNextScene();
    void purgeScenes();

    std::unique_ptr<View> m_view;
    std::unique_ptr<Scheduler> m_scheduler;
    std::unique_ptr<ActionManager> m_actionManager;
    std::unique_ptr<EventDispatcher> m_eventDispatcher;
    Renderer* m_renderer = nullptr;
    std::vector<RefPtr<Scene>> m_sceneStack;
    RefPtr<Scene> m_runningScene;
    RefPtr<Scene> m_nextScene;
    bool m_sendCleanupToScene = false;
    bool m_paused = false;
    bool m_animating = true;
    bool m_purgeRequested = false;
    bool m_ended = false;
    bool m_resetDelta = true;
    double m_animationInterval = 1.0 / 60;
    unsigned m_totalFrames = 0;
    float m_deltaTime = 0;
    std::chrono::steady_clock::time_point m_lastFrame;
    bool m_displayStats = false;
    bool m_projection2D = false;
    bool m_depthTest = true;
    TexturePixelFormat m_pixelFormat = TexturePixelFormat::RGBA8888;
};

}  // namespace engine
