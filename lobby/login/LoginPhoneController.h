#pragma once

#include <cstdint>
#include <string>

#include "engine/base/WeakPtr.h"
#include "engine/scene/Label.h"
#include "engine/ui/TextField.h"
#include "framework/KelController.h"

namespace kel {

// The mobile-number dialog ("layout/login_phone.kel"): sends a text-message code (then a 60-second
// countdown before the next) and logs in with number and code. Opened with the text "BIND" (the profile)
// it binds the number to the logged-in account instead and closes itself on success.
class LoginPhoneController : public KelController, public engine::ui::TextFieldDelegate {
    KEL_DECLARE_CLASS(LoginPhoneController)
  public:
    static constexpr int kResendSeconds = 60;
    // How much higher than usual the dialog's tips show (above its panel, clear of "login").
    static constexpr float kTipRaise = 420.0f;

    void enterStage() override;
    void leaveStage() override;

    void sendCode();
    void sendCodeClock();
    void loginAccount();
    void bindPhoneAccount();

    bool isBindMode() const { return bindMode; }
    int32_t getCountdown() const { return countdown; }

  private:
    void onSendClicked();
    void onLoginClicked();
    void onClock();
    void setWaiting(bool shown);

    std::string mobile;
    std::string vcode;
    engine::WeakPtr<engine::Node> waiting;
    bool bindMode = false;
    engine::WeakPtr<engine::Node> send;
    engine::WeakPtr<engine::Node> clockBg;
    engine::WeakPtr<engine::Label> clockLabel;
    int32_t countdown = 0;
    bool canLogin = true;
    bool modal = false;
    engine::WeakPtr<engine::ui::TextField> mobileField;
    engine::WeakPtr<engine::ui::TextField> codeField;
};

}  // namespace kel
