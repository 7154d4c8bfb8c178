#pragma once

#include <cstdint>

#include "framework/KelController.h"

namespace engine {
class Label;
class Ref;
}  // namespace engine

namespace kel {

// The lobby's bottom bar: nickname, chips (blinking when they grew), portrait, version, and the buttons the
// server switches on or off.
class BottomController : public KelController {
    KEL_DECLARE_CLASS(BottomController)
  public:
    void enterStage() override;
    void leaveStage() override;

    void refreshData(engine::Ref* object);
    void onUserAvatar(bool refresh);

  private:
    void placeServiceButtons();
    engine::Node* screenRoot() const;

    engine::Label* nicknameLabel = nullptr;
    engine::Label* scoreLabel = nullptr;
    int32_t shownScore = 0;
};

}  // namespace kel
