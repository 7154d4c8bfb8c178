#pragma once

#include <string>

#include "engine/base/RefPtr.h"
#include "engine/scene/Scene.h"

namespace engine {

enum class TransitionType {
    RotoZoom,
    JumpZoom,
    MoveInL,
    MoveInR,
    MoveInT,
    MoveInB,
    SlideInL,
    SlideInR,
    SlideInB,
    SlideInT,
    ShrinkGrow,
    FlipX,
    FlipY,
    FlipAngular,
    ZoomFlipX,
    ZoomFlipY,
    Fade,
    CrossFade,
    TurnOffTiles,
    SplitCols,
    SplitRows,
    FadeTR,
    FadeBL,
    FadeUp,
    FadeDown,
    PageTurn,
    Progress,
    ProgressRadialCCW,
    ProgressRadialCW,
    ProgressHorizontal,
    ProgressVertical,
    ProgressInOut,
    ProgressOutIn
};
constexpr int kTransitionTypeCount = 33;

// A scene that runs for `duration` from the running scene (out) to a new scene (in). The in scene enters
// when the transition starts; the out scene exits when it ends, after which the in scene becomes the
// running scene. Renderers draw both scenes from the type and getProgress().
class TransitionScene : public Scene {
  public:
    static TransitionScene* create(TransitionType type, float duration, Scene* inScene);
    const char* getTypeName() const override { return "TransitionScene"; }
    // "Fade", "CrossFade", ... (the type's short name).
    static const char* typeName(TransitionType type);

    TransitionType getType() const { return m_type; }
    float getDuration() const { return m_duration; }
    float getProgress() const;
    Scene* getInScene() const { return m_inScene.get(); }
    Scene* getOutScene() const { return m_outScene.get(); }
    void setOutScene(Scene* out) { m_outScene = out; }
    void setCleanupOutgoing(bool cleanup) { m_cleanupOutgoing = cleanup; }
    bool isFinished() const { return m_finished; }

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void recordFrame(DrawRecorder& recorder, const AffineTransform& base) override;

  private:
    TransitionScene(TransitionType type, float duration, Scene* inScene);
    void tick(float dt);
    void finish();

    TransitionType m_type;
    float m_duration;
    double m_elapsed = 0;
    RefPtr<Scene> m_inScene;
    RefPtr<Scene> m_outScene;
    bool m_cleanupOutgoing = true;
    bool m_finished = false;
};

}  // namespace engine
