/*
 * Makes the notice's root node modal once its controller enters the stage.
 */
#include "lobby/main/NoticeController.h"

#include "lobby/common/MessageController.h"

namespace kel {

KEL_DEFINE_CLASS(NoticeController)

void NoticeController::enterStage() {
    KelController::enterStage();
    makeModal(getOwner(), modal);
}

}  // namespace kel
