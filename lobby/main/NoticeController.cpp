/*
 * Makes its owner node modal on entering, after the base class's entry work.
 */
#include "lobby/main/NoticeController.h"

#include "lobby/dialog/MessageController.h"

namespace kel {

KEL_REGISTER_CLASS(NoticeController)

void NoticeController::enterStage() {
    KelController::enterStage();
    makeModal(getOwner(), modal);
}

}  // namespace kel
