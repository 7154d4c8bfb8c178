#pragma once

#include <cstdint>
#include <string>

#include "framework/KelController.h"

namespace engine {
class Node;
}

namespace kel {

// The lucky wheel ("layout/turntable.kel", a scene of its own). The scene's user data is the text the
// "zhuanpan" function got: the wheel's activity id in decimal. "spin" asks the server for the day's prize
// (the activity's completion, POST "/rest/GameService/activity/<id>"); the reply's "prize" names the
// segment, counted clockwise from the top as the wheel's art is drawn, and the wheel turns to land on it
// under "wheelPointer". When it stops the chips are set from "score" and a tip says what was won (the
// reply's "message"). A second spin the same day gets the server's "今天已经领取过了" and does not turn.
class TurntableController : public KelController {
    KEL_DECLARE_CLASS(TurntableController)
  public:
    void enterStage() override;
    void leaveStage() override;

    void spin();
    // The wheel's rotation (degrees, clockwise) that puts segment `prize` under the pointer after `turns`
    // whole turns.
    static float landingAngle(int32_t prize, int32_t turns);
    bool isSpinning() const { return m_spinning; }

    static constexpr int32_t kSegments = 8;
    static constexpr float kSpinSeconds = 4.0f;
    static constexpr const char* kUnavailable = "转盘暂时不能使用，请稍后再试";

  private:
    void onSpinReply(int status, int32_t prize, int64_t score, const std::string& message);

    int32_t m_activityId = 0;
    bool m_spinning = false;
};

}  // namespace kel
