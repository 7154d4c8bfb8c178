/*
 * Offers the ways to log in and carries out the guest and Weixin ones itself; the phone and
 * account buttons open dialogs over this screen. Guest login goes straight to the server, while
 * Weixin login takes a detour: the button asks the platform side, which answers through the
 * registered "weixin_callback" with a code that is then sent to the server. Both end in
 * enterLobby() on status 200. Requests and the bridge function are registered with this controller
 * as owner, so leaveStage() can take them back.
 */
#include "lobby/login/LoginController.h"

#include "data/KelManager.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/ui/Widget.h"
#include "framework/JsonUtil.h"
#include "framework/KelDirector.h"
#include "framework/KelNodeNeeds.h"
#include "framework/bridge/FunctionFactory.h"
#include "framework/reader/KelReader.h"
#include "lobby/dialog/ConfirmController.h"
#include "lobby/dialog/MessageController.h"
#include "lobby/login/LoginCredentials.h"
#include "lobby/login/LoginRequests.h"

namespace kel {

KEL_REGISTER_CLASS(LoginController)

namespace {
// The second word tells the platform side what the authorisation is for.
constexpr const char* kWeixinLoginRequest = "login kelpoker_login";

const KelNodeNeeds kNodes("LoginController", "",
                          {{"waiting", NodeKind::Node},
                           {"guestBtn", NodeKind::Widget},
                           {"weixinBtn", NodeKind::Widget},
                           {"phoneBtn", NodeKind::Widget},
                           {"nameBtn", NodeKind::Widget},
                           {"forgetGuestBtn", NodeKind::Widget, true}});

engine::ui::Widget* widget(KelReader* reader, const char* name) {
    return kNodes.widget(reader, name);
}
}  // namespace

void LoginController::enterStage() {
    KelController::enterStage();
    // Whoever was logged in is no longer: nothing is sent in their name until the next login.
    KelManager::getInstance()->endSession();
    auto* bridge = fn::FunctionFactory::getInstance();
    // Only the exact answer "true" counts as installed; any other answer hides the Weixin button
    // below.
    bool weixinInstalled = bridge->invoke("weixin", "checkInstalled") == "true";
    bridge->addFunction(
        "weixin_callback", [this](std::string text) { return onWeixinCallback(text); }, this);

    waiting = kNodes.node(m_reader, "waiting");
    setWaiting(false);

    if (auto* guest = widget(m_reader, "guestBtn")) {
        guest->addClickEventListener([this](engine::Ref*) {
            // The waiting display is raised even when a guest login is already open, while
            // canLogin keeps the press from sending a second one.
            setWaiting(true);
            if (!canLogin) return;
            canLogin = false;
            loginGuest("");
        });
    }
    if (auto* weixin = widget(m_reader, "weixinBtn")) {
        weixin->setVisible(weixinInstalled);
        // Nothing is captured, because the result does not come back here: it arrives later in
        // onWeixinCallback().
        weixin->addClickEventListener(
            [](engine::Ref*) { fn::FunctionFactory::getInstance()->invoke("weixin", kWeixinLoginRequest); });
    }
    if (auto* phone = widget(m_reader, "phoneBtn")) {
        phone->setVisible(true);
        phone->addClickEventListener([this](engine::Ref*) {
            KelDirector::getInstance()->addNode(getOwner(), "layout/login_phone.kel", nullptr);
        });
    }
    if (auto* name = widget(m_reader, "nameBtn")) {
        name->addClickEventListener([this](engine::Ref*) {
            KelDirector::getInstance()->addNode(getOwner(), "layout/login_account.kel", nullptr);
        });
    }
    if (auto* forget = widget(m_reader, "forgetGuestBtn")) {
        // The button is of use only while a guest is stored, so its visibility is worked out again
        // on each enter.
        forget->setVisible(LoginCredentials::hasGuest());
        forget->addClickEventListener([this](engine::Ref*) { askForgetGuest(); });
    }
}

void LoginController::askForgetGuest() {
    // The dialog is built by hand, not through ConfirmController::confirm(), because that sets no
    // cancel callback and here both answers have to resume the director.
    engine::Node* root = addTextDialog(getOwner(), "layout/confirm.kel", kForgetGuestQuestion);
    auto* confirm = root ? dynamic_cast<ConfirmController*>(root->getComponent("ConfirmController")) : nullptr;
    if (!confirm) return;
    confirm->m_okCallback = [this](engine::Ref*) {
        engine::Director::getInstance()->resume();
        LoginCredentials::forgetGuest();
        // The button is looked up again when the answer comes, so no pointer from the time of the
        // question has to stay valid.
        if (auto* forget = widget(m_reader, "forgetGuestBtn")) forget->setVisible(false);
        MessageController::tip(getOwner(), "已忘记本机游客账号");
    };
    confirm->m_cancelCallback = [](engine::Ref*) { engine::Director::getInstance()->resume(); };
}

// The message is a list of words separated by spaces. "weixinLoginSuccess abc" splits into two
// words and starts loginWeixin("abc"); a success word without a code, or any other first word,
// only takes the waiting display down. The bridge gets an empty string as the result in each case.
std::string LoginController::onWeixinCallback(const std::string& text) {
    setWaiting(false);
    std::vector<std::string> words = fn::Function::splitString(text, " ");
    if (words.size() >= 2 && words[0] == "weixinLoginSuccess") loginWeixin(words[1]);
    return std::string();
}

void LoginController::loginGuest(std::string) {
    std::string name, password;
    // Both strings start empty, and a name that is still empty afterwards means that no guest is
    // stored; sendGuestLogin() then asks for a new one.
    LoginCredentials::guestLogin(name, password);
    sendGuestLogin(name, password);
}

void LoginController::sendGuestLogin(const std::string& name, const std::string& password) {
    // Remembered for the reply, because a refusal means something different for a stored guest
    // than for a new one.
    const bool savedGuest = !name.empty();
    LoginRequests::loginGuest(
        name, password,
        [this, savedGuest](int status, rapidjson::Document& doc) {
            engine::log("result %d", status);
            canLogin = true;
            if (status == 200) {
                // The name comes from the reply, not from the request, since a new guest is
                // requested with an empty name and learns it only here.
                LoginCredentials::rememberGuest(JsonUtil::getString(&doc, "name"));
                LoginRequests::enterLobby(doc);
                return;
            }
            setWaiting(false);
            // Only these two statuses lead to the offer of a new guest; other failures, such as a
            // lost connection, leave the stored guest untouched for another try. The retry sends
            // an empty name, so savedGuest is false the next time and a repeated 422 ends in the
            // plain failure message instead of asking again.
            if (savedGuest && (status == 422 || status == 431)) {
                // The saved guest can no longer log in: a new guest replaces it once that login succeeds.
                engine::log("the saved guest was refused (%d)", status);
                ConfirmController::confirm(getOwner(), kNewGuestQuestion, [this](engine::Ref*) {
                    // The question stays open for as long as the player likes, so another guest
                    // login may have started since; the flag is checked again before sending.
                    if (!canLogin) return;
                    canLogin = false;
                    setWaiting(true);
                    sendGuestLogin("", "");
                });
                return;
            }
            MessageController::show(getOwner(), LoginRequests::kNetworkFailure);
        },
        this);
}

void LoginController::loginWeixin(std::string code) {
    // The code is passed on as received, and a failed attempt keeps nothing: the player has to
    // press the Weixin button again to get a new code.
    LoginRequests::loginWeixin(
        code,
        [this](int status, rapidjson::Document& doc) {
            engine::log("result %d", status);
            if (status == 200) {
                LoginRequests::enterLobby(doc);
            } else {
                setWaiting(false);
                MessageController::show(getOwner(), LoginRequests::kNetworkFailure);
            }
        },
        this);
}

void LoginController::setWaiting(bool shown) {
    if (engine::Node* node = waiting.get()) node->setVisible(shown);
}

void LoginController::leaveStage() {
    KelController::leaveStage();
    // The reply handlers use this controller, so open requests are cancelled when it leaves.
    KelDirector::getInstance()->cancelHttpRequest(this);
    // Removal names this controller as the owner, matching the registration in enterStage(); the
    // stored lambda captures it and must not be called after it has gone.
    fn::FunctionFactory::getInstance()->removeFunction("weixin_callback", this);
}

}  // namespace kel
