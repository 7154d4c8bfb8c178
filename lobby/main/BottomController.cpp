/*
 * Fills the lobby's bar from the user held by KelManager and keeps it in step through the
 * refreshData notification. enterStage draws what is already known and, when the user is marked
 * dirty, also asks the server; the reply goes into KelManager first and then reaches the bar as
 * that notification. Settings decide which service buttons show and what the chips button opens.
 * leaveStage takes back the observer and the requests, which are both registered under this
 * controller's pointer.
 */
#include "lobby/main/BottomController.h"

#include <vector>

#include "data/KelManager.h"
#include "engine/action/ActionAppearance.h"
#include "engine/base/Log.h"
#include "engine/core/Application.h"
#include "engine/event/NotificationCenter.h"
#include "engine/io/UserDefault.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Widget.h"
#include "framework/KelDirector.h"
#include "framework/KelNodeNeeds.h"
#include "framework/reader/KelReader.h"
#include "lobby/main/LobbyList.h"

namespace kel {

KEL_REGISTER_CLASS(BottomController)

namespace {
const KelNodeNeeds kNodes("BottomController", "",
                          {{"nicknameLabel", NodeKind::Label},
                           {"scoreLabel", NodeKind::Label},
                           {"scoreBtn", NodeKind::Widget},
                           {"versionLabel", NodeKind::Label},
                           {"weChatServiceBtn", NodeKind::Node},
                           {"recommendBtn", NodeKind::Widget},
                           {"hasWeChatService", NodeKind::Property, true},
                           {"hasRecommendBtn", NodeKind::Property, true},
                           {"avatar", NodeKind::Sprite}});
}  // namespace

namespace {
// Narrowed to 32 bits to match shownScore and the integer setting lastScore it is compared with.
int32_t chips() {
    return static_cast<int32_t>(KelManager::getInstance()->getUser()->score);
}
void showGenderPortrait(engine::Sprite* avatar) {
    const User* user = KelManager::getInstance()->getUser();
    // Gender 0 gives the boy's picture, any other value the girl's.
    showFrame(avatar, user->gender != 0 ? "icon_user_girl.png" : "icon_user_boy.png");
}
}  // namespace

void BottomController::enterStage() {
    KelController::enterStage();
    KelManager* data = KelManager::getInstance();
    if (data->userDirty)
        KelDirector::getInstance()->httpGetJson(
            "/rest/UserService/user", {},
            [](int code, rapidjson::Document& document) {
                // On a failed reply the bar keeps showing the user data it already has.
                if (code != 200) return;
                KelManager::getInstance()->readUser(document);
                // Posted after readUser, since refreshData takes its values from KelManager and
                // not from the notification.
                engine::NotificationCenter::getInstance()->postNotification("refreshData");
            },
            this);
    if (!m_reader) return;
    nicknameLabel = kNodes.label(m_reader, "nicknameLabel");
    if (nicknameLabel) nicknameLabel->setString(data->getUser()->realName);
    engine::NotificationCenter::getInstance()->addObserver(this, &BottomController::refreshData,
                                                           "refreshData");
    scoreLabel = kNodes.label(m_reader, "scoreLabel");
    // The first drawing neither blinks nor touches lastScore; both are left to refreshData, so
    // growth since the last refresh can still be noticed there.
    shownScore = chips();
    if (scoreLabel) scoreLabel->setString(std::to_string(shownScore));
    onUserAvatar(false);
    placeServiceButtons();
    if (engine::ui::Widget* score = kNodes.widget(m_reader, "scoreBtn"))
        score->addClickEventListener([this](engine::Ref*) {
            // Read at each click, so a setting changed while the bar is up decides what opens
            // next.
            bool shop = engine::UserDefault::getInstance()->getBoolForKey("show_charge", true);
            KelDirector::getInstance()->addNode(screenRoot(),
                                                shop ? "layout/charge.kel" : "layout/activity.kel", nullptr);
        });
    if (engine::ui::Widget* recommend = kNodes.widget(m_reader, "recommendBtn"))
        recommend->addClickEventListener([this](engine::Ref*) {
            KelDirector::getInstance()->addNode(screenRoot(), "layout/recommend.kel", nullptr);
        });
    if (engine::Label* version = kNodes.label(m_reader, "versionLabel"))
        version->setString("版本:" + engine::Application::getVersion());
}

engine::Node* BottomController::screenRoot() const {
    // The bar is one strip of its screen; the screens it opens cover the whole of it, and they size
    // themselves after their parent.
    engine::Node* bar = getOwner();
    // A bar without a parent serves as the root itself; without an owner the result is null.
    return bar && bar->getParent() ? bar->getParent() : bar;
}

// Works in two passes: first the settings decide which buttons are visible, then the visible ones
// are moved up. A button whose layout property is off keeps the visibility the layout gave it, but
// still takes part in the second pass.
void BottomController::placeServiceButtons() {
    auto* settings = engine::UserDefault::getInstance();
    engine::Node* weChat = kNodes.node(m_reader, "weChatServiceBtn");
    engine::Node* recommend = kNodes.node(m_reader, "recommendBtn");
    if (kNodes.propertyBoolean(m_reader, "hasWeChatService") && weChat)
        weChat->setVisible(settings->getBoolForKey("show_wechatservice", true));
    if (kNodes.propertyBoolean(m_reader, "hasRecommendBtn") && recommend)
        recommend->setVisible(settings->getBoolForKey("show_recommend", true));
    // The buttons present fill the bar's slots (the layout's places of the two, in order) from the first,
    // so a hidden one leaves no gap: the WeChat button alone takes the first slot, the recommendation
    // button alone too.
    std::vector<engine::Node*> shown;
    // Places are collected before any button moves. With WeChat at A hidden and the recommendation
    // at B shown, slots is A, B and shown holds one button, which goes to A. shown gets at most
    // one entry per slot, so the index below stays in range.
    std::vector<engine::Vec2> slots;
    for (engine::Node* button : {weChat, recommend}) {
        if (!button) continue;
        slots.push_back(button->getPosition());
        if (button->isVisible()) shown.push_back(button);
    }
    for (size_t i = 0; i < shown.size(); ++i)
        shown[i]->setPosition(slots[i]);
    // Without the shop the chips button opens the activities, and says so.
    if (!settings->getBoolForKey("show_charge", true))
        if (auto* score = dynamic_cast<engine::ui::Button*>(kNodes.widget(m_reader, "scoreBtn")))
            score->setTitleText("活动");
}

// Runs on each refreshData notification and redraws name, chips and portrait from KelManager.
void BottomController::refreshData(engine::Ref*) {
    engine::log("refreshData");
    const User* user = KelManager::getInstance()->getUser();
    if (nicknameLabel) nicknameLabel->setString(user->realName);
    shownScore = chips();
    auto* settings = engine::UserDefault::getInstance();
    if (scoreLabel) {
        scoreLabel->setString(std::to_string(shownScore));
        // With lastScore at 500, chips of 800 blink, while 500 or 300 do not. A missing setting
        // counts as 0, so the first positive score blinks too.
        if (shownScore - settings->getIntegerForKey("lastScore", 0) > 0)
            scoreLabel->runAction(engine::Blink::create(1.0f, 4));
    }
    onUserAvatar(true);
    // Saved last: stored before the comparison, the new score would be measured against itself and
    // never blink.
    settings->setIntegerForKey("lastScore", shownScore);
}

// Shows the portrait in one of three ways: by gender when the path is empty, by download for a web
// address or a path starting with a slash, and otherwise as a named image frame. With refresh set,
// only the empty path is acted on and any other portrait stays as it is.
void BottomController::onUserAvatar(bool refresh) {
    engine::Sprite* avatar = kNodes.sprite(m_reader, "avatar");
    if (!avatar) return;
    const std::string& path = KelManager::getInstance()->getUser()->avatar;
    if (refresh) {
        if (path.empty()) showGenderPortrait(avatar);
        return;
    }
    if (path.empty()) {
        showGenderPortrait(avatar);
        return;
    }
    // rfind from position 0 can match only at the start, so this is a prefix test. Reading path[0]
    // relies on the empty path having been dealt with above.
    if (path.rfind("http://", 0) == 0 || path[0] == '/')
        KelDirector::getInstance()->downloadSprite(path, avatar, engine::Size(50, 50), this);
    else
        showFrame(avatar, path);
    // Comes after showFrame, because the scale is worked out from the size of the content then in
    // the sprite.
    scaleToPoints(avatar, engine::Size(50, 50));
}

void BottomController::leaveStage() {
    KelController::leaveStage();
    // The observer and the click and reply paths use this controller and its plain label pointers,
    // so notifications have to stop when it leaves the stage.
    engine::NotificationCenter::getInstance()->removeAllObservers(this);
    KelDirector::getInstance()->cancelHttpRequest(this);
}

}  // namespace kel
