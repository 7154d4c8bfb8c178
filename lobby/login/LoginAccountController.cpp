/*
 * Lets the player log in with a name and a password. enterStage() fills the fields from the stored
 * account, a press on the login button checks them and copies them into the members, and
 * loginAccount() sends those members. The reply either stores the account and enters the lobby or
 * returns the dialog to its input state. canLogin allows one request at a time, and leaving the
 * stage cancels an open one.
 */
#include "lobby/login/LoginAccountController.h"

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/io/UserDefault.h"
#include "framework/KelDirector.h"
#include "framework/KelNodeNeeds.h"
#include "framework/reader/KelReader.h"
#include "lobby/dialog/MessageController.h"
#include "lobby/login/LoginCredentials.h"
#include "lobby/login/LoginFields.h"
#include "lobby/login/LoginRequests.h"

namespace kel {

KEL_REGISTER_CLASS(LoginAccountController)

namespace {
const KelNodeNeeds kNodes("LoginAccountController", "",
                          {{"waiting", NodeKind::Node},
                           {"username", NodeKind::TextField},
                           {"password", NodeKind::TextField},
                           {"login", NodeKind::Widget}});
}  // namespace

void LoginAccountController::enterStage() {
    KelController::enterStage();
    // The dialog takes every touch over the screen beneath it.
    makeModal(getOwner(), modal);
    // The members are loaded on every enter, so a dialog that comes back on the stage starts from
    // the stored account, not from what was typed before.
    username = engine::UserDefault::getInstance()->getStringForKey(LoginCredentials::kAccountUsername, "");
    password = LoginCredentials::readPassword(LoginCredentials::kAccountPassword);
    waiting = kNodes.node(m_reader, "waiting");
    setWaiting(false);

    usernameField = setUpLoginField(kNodes, m_reader, "username", "输入用户名", username, false, this);
    passwordField = setUpLoginField(kNodes, m_reader, "password", "输入密码", password, true, this);
    if (auto* login = kNodes.widget(m_reader, "login"))
        login->addClickEventListener([this](engine::Ref*) { onLoginClicked(); });
}

void LoginAccountController::onLoginClicked() {
    std::string name = fieldText(usernameField.get());
    std::string secret = fieldText(passwordField.get());
    // The name is checked first, so with both fields empty only the message about the name
    // appears. Neither message starts the waiting display or a request.
    if (name.empty()) {
        MessageController::show(getOwner(), "用户名称不可空!");
    } else if (secret.empty()) {
        MessageController::show(getOwner(), "密码不可空!");
    } else {
        engine::Director::getInstance()->resume();
        setWaiting(true);
        // The members take a snapshot of the input. The reply handler stores these values, so what
        // gets saved is what was sent, even if the fields were edited while the request was under
        // way.
        username = name;
        password = secret;
        loginAccount();
    }
}

void LoginAccountController::loginAccount() {
    // A second press while a request is open ends here; the waiting display stays up until the
    // first reply arrives.
    if (!canLogin) return;
    canLogin = false;
    LoginRequests::loginAccount(
        username, password,
        [this](int status, rapidjson::Document& doc) {
            engine::log("result %d", status);
            canLogin = true;
            if (status == 200) {
                // Only a login the server accepted is stored, so a mistyped password never
                // replaces the working one. Storing comes before enterLobby(), which moves on from
                // this dialog.
                engine::UserDefault::getInstance()->setStringForKey(LoginCredentials::kAccountUsername,
                                                                    username);
                LoginCredentials::writePassword(LoginCredentials::kAccountPassword, password);
                LoginRequests::enterLobby(doc);
            } else {
                setWaiting(false);
                // The refused password goes: what the player types next is a new try, not an addition.
                if (auto* field = passwordField.get()) field->setString("");
                MessageController::show(getOwner(), LoginRequests::loginFailureText(status));
            }
        },
        this);
}

void LoginAccountController::setWaiting(bool shown) {
    // The weak pointer reads null when the layout has no such node or the node has been destroyed;
    // the call then does nothing.
    if (engine::Node* node = waiting.get()) node->setVisible(shown);
}

void LoginAccountController::leaveStage() {
    KelController::leaveStage();
    // The reply handler captures this controller, so its request must not outlive the stay on the
    // stage.
    KelDirector::getInstance()->cancelHttpRequest(this);
    // A field is released only if it still points here; a delegate that someone else has set since
    // is left alone.
    for (auto* field : {usernameField.get(), passwordField.get()})
        if (field && field->getDelegate() == this) field->setDelegate(nullptr);
}

}  // namespace kel
