/*
 * Runs the lucky wheel, from the activity id in the scene's user data to the chips shown after the
 * spin. A tap on "spin" posts the completion, and the reply decides whether the wheel turns to a
 * segment or the result is shown at once. m_spinning spans the whole way, from the request to the
 * end of the turn, so that only one spin is under way.
 */
#include "lobby/activity/TurntableController.h"

#include <cstdlib>

#include "data/KelManager.h"
#include "engine/action/ActionComposite.h"
#include "engine/action/ActionEase.h"
#include "engine/action/ActionInstant.h"
#include "engine/action/ActionTransform.h"
#include "engine/base/Log.h"
#include "engine/event/NotificationCenter.h"
#include "engine/ui/Widget.h"
#include "framework/JsonUtil.h"
#include "framework/KelDirector.h"
#include "framework/KelNodeNeeds.h"
#include "framework/reader/KelReader.h"
#include "lobby/dialog/MessageController.h"

namespace kel {

KEL_REGISTER_CLASS(TurntableController)

namespace {
const KelNodeNeeds kNodes("TurntableController", "",
                          {{"wheel", NodeKind::Node}, {"spin", NodeKind::Widget}});

// The activity id the scene was opened with, 0 when the text is no id.
int32_t activityIdOf(const void* userData) {
    // The pointer must lead to a std::string, as ActivityController::showTurntable sets it.
    if (!userData) return 0;
    const std::string& text = *static_cast<const std::string*>(userData);
    // Nine digits at most keep the value at or below 999999999, which fits an int32_t. Signs,
    // spaces and mixed text such as "12a" give 0, which spin refuses.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}
}  // namespace

void TurntableController::enterStage() {
    KelController::enterStage();
    m_spinning = false;
    engine::Node* root = getOwner();
    m_activityId = activityIdOf(root ? root->getUserData() : nullptr);
    engine::log("turntable activity %d", m_activityId);
    if (engine::ui::Widget* button = kNodes.widget(m_reader, "spin"))
        button->addClickEventListener([this](engine::Ref*) { spin(); });
}

void TurntableController::leaveStage() {
    KelController::leaveStage();
    KelDirector::getInstance()->cancelHttpRequest(this);
    engine::NotificationCenter::getInstance()->postNotification("refreshData");
}

float TurntableController::landingAngle(int32_t prize, int32_t turns) {
    // Segment i sits i/8 of a turn clockwise from the top; turning the wheel back by that brings it up.
    int32_t segment = ((prize % kSegments) + kSegments) % kSegments;
    // For prize 3 and 6 turns: (8 - 3) % 8 = 5 segments of 45 degrees, 225 + 2160 = 2385. The
    // outer remainder keeps prize 0 at exactly 2160 instead of adding an eighth whole segment
    // step.
    return 360.0f * float(turns) + float((kSegments - segment) % kSegments) * (360.0f / float(kSegments));
}

void TurntableController::spin() {
    if (m_spinning) return;
    if (m_activityId <= 0) {
        MessageController::tip(getOwner(), kUnavailable);
        return;
    }
    // Cleared by a failed reply or by settle, whichever ends this spin.
    m_spinning = true;
    KelDirector::getInstance()->httpPostGetJson(
        "/rest/GameService/activity/" + std::to_string(m_activityId), KelDirector::Params(),
        [this](int status, rapidjson::Document& doc) {
            engine::log("result %d", status);
            const rapidjson::Value& prize = JsonUtil::getValue(&doc, "prize");
            // A missing or non-integer "prize" becomes -1, which onSpinReply takes as no turn.
            onSpinReply(status, status == 200 && prize.IsInt() ? prize.GetInt() : -1,
                        status == 200 ? static_cast<int32_t>(JsonUtil::getInt64(&doc, "score")) : 0,
                        status == 200 ? JsonUtil::getString(&doc, "message") : std::string());
        },
        this);
}

void TurntableController::onSpinReply(int status, int32_t prize, int64_t score, const std::string& message) {
    engine::Node* root = getOwner();
    if (status != 200) {
        m_spinning = false;
        MessageController::tip(root, kUnavailable);
        return;
    }
    // Captures score and message by value, because it may run seconds later, when the reply and
    // the message reference are gone.
    auto settle = [this, score, message] {
        KelManager::getInstance()->getUser()->score = score;
        engine::NotificationCenter::getInstance()->postNotification("refreshData");
        if (!message.empty()) MessageController::tip(getOwner(), message);
        m_spinning = false;
    };
    engine::Node* wheel = kNodes.node(m_reader, "wheel");
    if (prize < 0 || prize >= kSegments || !wheel) {
        // Nothing to land on (already spun today): the server's words, no turn.
        settle();
        return;
    }
    engine::log("wheel lands on %d", prize);
    // Six whole turns slowing down to the segment; the chips and the tip come when it stands still.
    wheel->stopAllActions();
    // RotateBy is relative, so the wheel has to start from 0; left at 225 degrees by an earlier
    // spin, it would stop 225 degrees away from the right segment.
    wheel->setRotation(0);
    wheel->runAction(engine::Sequence::create(
        {engine::EaseCubicOut::create(engine::RotateBy::create(kSpinSeconds, landingAngle(prize, 6))),
         engine::CallFunc::create(settle)}));
}

}  // namespace kel
