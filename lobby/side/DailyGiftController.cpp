/*
 * Shows a seven-day gift calendar and collects the gift of the current day. Entering copies the
 * gift day from KelManager; a day below 1 hides the dialog and wires nothing, otherwise the seven
 * days are filled from the shared gift list and the button is connected. Collecting posts to the
 * server, and the reply credits the score on success, sets the shared gift day to 0 and removes
 * the root. Leaving posts "refreshData" and cancels a request still running, since its reply uses
 * this controller.
 */
#include "lobby/side/DailyGiftController.h"

#include "data/KelManager.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/event/NotificationCenter.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Widget.h"
#include "framework/KelDirector.h"
#include "framework/KelNodeNeeds.h"
#include "framework/reader/KelReader.h"
#include "lobby/dialog/MessageController.h"

namespace kel {

KEL_REGISTER_CLASS(DailyGiftController)

namespace {
const KelNodeNeeds kNodes("DailyGiftController", "",
                          {{"dayGoldNum1", NodeKind::Label},
                           {"dayChoose1", NodeKind::Sprite},
                           {"dayTitle1", NodeKind::Label, true},
                           {"dayGoldNum2", NodeKind::Label},
                           {"dayChoose2", NodeKind::Sprite},
                           {"dayTitle2", NodeKind::Label, true},
                           {"dayGoldNum3", NodeKind::Label},
                           {"dayChoose3", NodeKind::Sprite},
                           {"dayTitle3", NodeKind::Label, true},
                           {"dayGoldNum4", NodeKind::Label},
                           {"dayChoose4", NodeKind::Sprite},
                           {"dayTitle4", NodeKind::Label, true},
                           {"dayGoldNum5", NodeKind::Label},
                           {"dayChoose5", NodeKind::Sprite},
                           {"dayTitle5", NodeKind::Label, true},
                           {"dayGoldNum6", NodeKind::Label},
                           {"dayChoose6", NodeKind::Sprite},
                           {"dayTitle6", NodeKind::Label, true},
                           {"dayGoldNum7", NodeKind::Label},
                           {"dayChoose7", NodeKind::Sprite},
                           {"dayTitle7", NodeKind::Label, true},
                           {"onGainClicked", NodeKind::Widget}});
}  // namespace

// Days count from 1 and the list from 0, so day 3 reads gifts[2]. The day < 1 test comes first
// because the size_t cast would turn a negative day into a huge number. A day past the end of the
// list or a null entry gives 0.
int32_t DailyGiftController::getDayGoldNum(int32_t day) const {
    const auto& gifts = KelManager::getInstance()->dailyGifts;
    if (day < 1 || size_t(day) > gifts.size() || !gifts[size_t(day - 1)]) return 0;
    return gifts[size_t(day - 1)]->value;
}

void DailyGiftController::enterStage() {
    KelController::enterStage();
    m_giftDay = KelManager::getInstance()->giftDay;
    engine::log("this day %d", m_giftDay);
    engine::Node* root = getOwner();
    if (m_giftDay < 1) {
        if (root) root->setVisible(false);
        return;
    }
    // Modal only once it shows: a hidden gift dialog must not take the lobby's touches.
    makeModal(root, m_modal);
    if (!m_reader) return;
    for (int32_t i = 1; i <= 7; ++i) {
        const std::string n = std::to_string(i);
        if (engine::Label* label = kNodes.label(m_reader, "dayGoldNum" + n))
            label->setString(std::to_string(getDayGoldNum(i)));
        // Days before today were collected (a check mark); today's gift waits for "领取" (a glowing box).
        if (engine::Sprite* mark = kNodes.sprite(m_reader, "dayChoose" + n)) {
            // With m_giftDay 3, days 1 and 2 get the check mark, day 3 the glowing box, and the
            // marks of days 4 to 7 are hidden.
            mark->setVisible(m_giftDay >= i);
            if (i < m_giftDay) mark->setSpriteFrame("icon_gift_getted1.png");
            if (i == m_giftDay) mark->setSpriteFrame("icon_gift_today.png");
        }
        if (engine::Label* title = kNodes.label(m_reader, "dayTitle" + n))
            if (i == m_giftDay) title->setString("今日可领");
    }
    if (engine::ui::Widget* gain = kNodes.widget(m_reader, "onGainClicked"))
        gain->addClickEventListener([this](engine::Ref*) { onGain(); });
}

void DailyGiftController::onGain() {
    // Taps are ignored from the post until its reply, so the same gift is not requested twice at
    // once.
    if (!m_canGain) return;
    m_canGain = false;
    KelDirector::getInstance()->httpPostGetJson(
        "/rest/GameService/daygift",
        [this](int status, rapidjson::Document&) {
            engine::log("result %d", status);
            m_canGain = true;
            // m_giftDay is this dialog's own copy from enterStage, so the amount added is the one
            // the calendar showed for today.
            if (status == 200) KelManager::getInstance()->getUser()->score += getDayGoldNum(m_giftDay);
            KelManager::getInstance()->setGiftDay(0);
            // Removing the root ends this controller; nothing below may touch it.
            if (engine::Node* root = getOwner()) {
                // The parent may hold the last reference to the root; this one keeps the node
                // alive until removeFromParent has returned.
                engine::RefPtr<engine::Node> keep(root);
                root->removeFromParent();
            }
        },
        this);
}

void DailyGiftController::leaveStage() {
    engine::NotificationCenter::getInstance()->postNotification("refreshData");
    KelController::leaveStage();
    KelDirector::getInstance()->cancelHttpRequest(this);
}

}  // namespace kel
