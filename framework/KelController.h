#pragma once

#include "framework/KelComponent.h"

namespace kel {

// Base of every screen controller: enterStage/leaveStage run when the owning node enters or leaves
// the stage.
class KelController : public KelComponent {
  public:
    void onEnter() override;
    void onExit() override;

    virtual void enterStage();
    virtual void leaveStage();
};

}  // namespace kel
