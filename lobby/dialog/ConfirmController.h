#pragma once

#include <string>

#include "lobby/dialog/MessageController.h"

namespace kel {

// A question with OK and cancel ("layout/confirm.kel": label "msg", buttons "ok" and "cancel").
class ConfirmController : public KelController {
    KEL_DECLARE_CLASS(ConfirmController)
  public:
    static void confirm(engine::Node* parent, const std::string& text, DialogCallback callback);
    // The same with the OK button saying `okTitle` (what pressing it does, such as "去商城").
    static void confirm(engine::Node* parent, const std::string& text, const std::string& okTitle,
                        DialogCallback callback);

    void enterStage() override;
    void leaveStage() override;

    DialogCallback m_okCallback;
    DialogCallback m_cancelCallback;

  private:
    bool m_modal = false;
};

}  // namespace kel
