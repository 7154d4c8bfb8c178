#pragma once

#include <string>

#include "engine/base/WeakPtr.h"
#include "engine/ui/TextField.h"
#include "framework/KelController.h"

namespace kel {

// The account dialog ("layout/login_account.kel"): name and password, pre-filled with the last account
// that logged in here.
class LoginAccountController : public KelController, public engine::ui::TextFieldDelegate {
    KEL_DECLARE_CLASS(LoginAccountController)
  public:
    void enterStage() override;
    void leaveStage() override;

    void loginAccount();

  private:
    void onLoginClicked();
    void setWaiting(bool shown);

    std::string username;
    std::string password;
    engine::WeakPtr<engine::Node> waiting;
    bool canLogin = true;
    bool modal = false;
    engine::WeakPtr<engine::ui::TextField> usernameField;
    engine::WeakPtr<engine::ui::TextField> passwordField;
};

}  // namespace kel
