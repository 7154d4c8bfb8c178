#include "framework/KelController.h"

namespace kel {

void KelController::onEnter() {
    enterStage();
}
void KelController::onExit() {
    leaveStage();
}

// The base versions only pass the call on to the engine component's own handling.
void KelController::enterStage() {
    KelComponent::onEnter();
}
void KelController::leaveStage() {
    KelComponent::onExit();
}

}  // namespace kel
