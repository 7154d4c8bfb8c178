/*
 * Runs a dialog that takes a mobile number and a text-message code and uses them either to log in
 * or to bind the number. enterStage picks the mode and wires the nodes; a click copies the field
 * texts into mobile and vcode, and the request methods read those members. Requests are made with
 * this controller as owner, so leaveStage can cancel them by the same pointer. The countdown tick
 * runs on the layout's clock node instead and has to be stopped separately.
 */
#include "lobby/login/LoginPhoneController.h"

#include <algorithm>

#include "data/KelManager.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/event/NotificationCenter.h"
#include "engine/io/UserDefault.h"
#include "engine/net/HttpClient.h"
#include "framework/KelDirector.h"
#include "framework/KelNodeNeeds.h"
#include "framework/reader/KelReader.h"
#include "lobby/dialog/MessageController.h"
#include "lobby/login/LoginCredentials.h"
#include "lobby/login/LoginFields.h"
#include "lobby/login/LoginRequests.h"

namespace kel {

KEL_REGISTER_CLASS(LoginPhoneController)

namespace {
constexpr const char* kClockKey = "clock";

const KelNodeNeeds kNodes("LoginPhoneController", "",
                          {{"phoneTitle", NodeKind::Label},
                           {"waiting", NodeKind::Node},
                           {"username", NodeKind::TextField},
                           {"password", NodeKind::TextField},
                           {"send", NodeKind::Node},
                           {"clockLabel", NodeKind::Label},
                           {"clockBg", NodeKind::Node},
                           {"login", NodeKind::Widget}});

engine::Node* nodeNamed(KelReader* reader, const char* name) {
    return kNodes.node(reader, name);
}
}  // namespace

void LoginPhoneController::enterStage() {
    KelController::enterStage();
    // The dialog takes every touch over the screen beneath it.
    makeModal(getOwner(), modal);
    // Opened without a text, the dialog keeps the default of bindMode and logs in.
    if (const std::string* intent = dialogText(getOwner())) {
        bindMode = *intent == "BIND";
        engine::log("intent %s", intent->c_str());
    }
    // A login starts with the number that last had a code sent to it, as stored by sendCode; a
    // binding starts with an empty field.
    mobile = bindMode
                 ? std::string()
                 : engine::UserDefault::getInstance()->getStringForKey(LoginCredentials::kPhoneUsername, "");
    if (bindMode && m_reader)
        if (engine::Label* title = kNodes.label(m_reader, "phoneTitle")) title->setString("绑定手机号");
    waiting = nodeNamed(m_reader, "waiting");
    setWaiting(false);

    mobileField = setUpLoginField(kNodes, m_reader, "username", "输入手机号", mobile, false, this);
    codeField = setUpLoginField(kNodes, m_reader, "password", "输入验证码", vcode, false, this);

    send = nodeNamed(m_reader, "send");
    if (auto* button = dynamic_cast<engine::ui::Widget*>(send.get()))
        button->addClickEventListener([this](engine::Ref*) { onSendClicked(); });

    clockLabel = dynamic_cast<engine::Label*>(nodeNamed(m_reader, "clockLabel"));
    clockBg = nodeNamed(m_reader, "clockBg");
    if (engine::Node* bg = clockBg.get()) bg->setVisible(false);

    if (auto* login = dynamic_cast<engine::ui::Widget*>(nodeNamed(m_reader, "login")))
        login->addClickEventListener([this](engine::Ref*) { onLoginClicked(); });
}

void LoginPhoneController::onSendClicked() {
    std::string number = fieldText(mobileField.get());
    if (number.empty()) {
        MessageController::show(getOwner(), "手机号码不可空!");
        return;
    }
    engine::Director::getInstance()->resume();
    // sendCode takes the number from this member, so it is set before the call.
    mobile = number;
    sendCode();
}

void LoginPhoneController::onLoginClicked() {
    std::string number = fieldText(mobileField.get());
    std::string code = fieldText(codeField.get());
    if (number.empty()) {
        MessageController::show(getOwner(), "手机号码不可空!");
    } else if (code.empty()) {
        MessageController::show(getOwner(), "验证码不可空!");
    } else {
        engine::Director::getInstance()->resume();
        // The waiting node stays up after a success, when the new scene or the removal of the
        // dialog takes it away; a failed reply hides it again.
        setWaiting(true);
        mobile = number;
        vcode = code;
        if (bindMode)
            bindPhoneAccount();
        else
            loginAccount();
    }
}

void LoginPhoneController::sendCode() {
    LoginRequests::sendCode(
        mobile,
        [this](int status, rapidjson::Document&) {
            if (status == 200) {
                // The number is stored only on a 200 reply, so one the server turned down is not
                // offered the next time.
                engine::UserDefault::getInstance()->setStringForKey(LoginCredentials::kPhoneUsername, mobile);
                // Above the dialog's panel: the usual place would cover "login" (确定).
                MessageController::tip(getOwner(), "验证码发送成功！", kTipRaise);
                sendCodeClock();
            } else {
                MessageController::show(getOwner(), "验证码发送失败啦!");
            }
        },
        this);
}

// Swaps the send button for the clock. The tick is scheduled on the clock node, so without that
// node nothing could bring the button back, and the method returns before hiding it.
void LoginPhoneController::sendCodeClock() {
    engine::Node* bg = clockBg.get();
    if (!bg) return;
    bg->setVisible(true);
    if (engine::Node* button = send.get()) button->setVisible(false);
    countdown = kResendSeconds;
    bg->schedule([this](float) { onClock(); }, 1.0f, kClockKey);
}

// One tick a second. The countdown ends below zero, not at it: from 60 the first tick shows 59s,
// the sixtieth shows 0s, and the next one stops the clock, hides it and brings the send button
// back.
void LoginPhoneController::onClock() {
    countdown -= 1;
    if (engine::Label* label = clockLabel.get()) label->setString(std::to_string(countdown) + "s");
    if (countdown >= 0) return;
    countdown = 0;
    if (engine::Node* bg = clockBg.get()) {
        bg->unschedule(kClockKey);
        bg->setVisible(false);
    }
    if (engine::Node* button = send.get()) button->setVisible(true);
}

// canLogin holds back a second request while one is unanswered, for instance on a double click.
// The reply sets it again before anything else is decided, so a failed attempt can be repeated.
// bindPhoneAccount shares the flag.
void LoginPhoneController::loginAccount() {
    if (!canLogin) return;
    canLogin = false;
    LoginRequests::loginMobile(
        mobile, vcode,
        [this](int status, rapidjson::Document& doc) {
            engine::log("result %d", status);
            canLogin = true;
            if (status == 200) {
                LoginRequests::enterLobby(doc);
            } else {
                setWaiting(false);
                MessageController::show(getOwner(), LoginRequests::loginFailureText(status));
            }
        },
        this);
}

void LoginPhoneController::bindPhoneAccount() {
    if (!canLogin) return;
    canLogin = false;
    LoginRequests::bindMobile(
        mobile, vcode,
        [this](int status, rapidjson::Document&) {
            engine::log("result %d", status);
            canLogin = true;
            if (status != 200) {
                setWaiting(false);
                MessageController::show(getOwner(), LoginRequests::bindFailureText(status, false));
                return;
            }
            // Inside this reply: the client may go, the reply's own client argument is not used.
            engine::HttpClient::destroyInstance();
            auto* data = KelManager::getInstance();
            // 9 is the type that LoginRequests::bindMobile sends for a number. It is added before
            // the dialog goes, because leaveStage posts refreshUserBinds and the new binding
            // should be listed by then.
            if (!data->isBind(9)) data->userBinds.push_back(9);
            // The references keep the dialog and the node beneath it alive through the removal.
            // The parent is read first, since a removed node no longer has one, and the message
            // needs a node that is still in the scene.
            engine::RefPtr<engine::Node> dialog(getOwner());
            engine::Node* beneath = dialog ? dialog->getParent() : nullptr;
            engine::RefPtr<engine::Node> keepBeneath(beneath);
            if (dialog) dialog->removeFromParent();  // this controller leaves the stage here
            // If the screen beneath has itself left the stage, the success message is left out.
            if (beneath && beneath->isRunning()) MessageController::show(beneath, "绑定成功啦");
        },
        this);
}

void LoginPhoneController::setWaiting(bool shown) {
    if (engine::Node* node = waiting.get()) node->setVisible(shown);
}

void LoginPhoneController::leaveStage() {
    KelController::leaveStage();
    // The reply callbacks hold a plain pointer to this controller, so none may arrive after it has
    // left.
    KelDirector::getInstance()->cancelHttpRequest(this);
    // Posted at every close, not just after a binding.
    engine::NotificationCenter::getInstance()->postNotification("refreshUserBinds");
    // The tick also captures this controller, but it belongs to the clock node, which
    // cancelHttpRequest does not reach.
    if (engine::Node* bg = clockBg.get()) bg->unschedule(kClockKey);
    // Only a delegate that is still this controller is cleared; one set by other code since then
    // stays.
    for (auto* field : {mobileField.get(), codeField.get()})
        if (field && field->getDelegate() == this) field->setDelegate(nullptr);
}

}  // namespace kel
