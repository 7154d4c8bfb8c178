#pragma once

#include <string>

#include "engine/base/WeakPtr.h"
#include "framework/KelController.h"

namespace engine {
class Node;
}

namespace kel {

// The login screen ("layout/login.kel"): guest login with the remembered guest account, WeChat through
// the platform side ("weixin", answered on "weixin_callback"), and the account and mobile-number dialogs.
class LoginController : public KelController {
    KEL_DECLARE_CLASS(LoginController)
  public:
    void enterStage() override;
    void leaveStage() override;

    void loginGuest(std::string unused);
    // Asked when the server refuses the saved guest (422, 431): a new guest account on confirmation.
    static constexpr const char* kNewGuestQuestion = "游客账号无法登录,是否使用新的游客账号?";
    void loginWeixin(std::string code);
    // "forgetGuestBtn", shown while a guest is saved: asks, then forgets the saved guest for good.
    void askForgetGuest();
    static constexpr const char* kForgetGuestQuestion =
        "确定忘记本机的游客账号？忘记后将无法再登录该账号，账号里的筹码也无法找回。";

  private:
    std::string onWeixinCallback(const std::string& text);
    void setWaiting(bool shown);
    void sendGuestLogin(const std::string& name, const std::string& password);

    engine::WeakPtr<engine::Node> waiting;
    bool canLogin = true;
};

}  // namespace kel
