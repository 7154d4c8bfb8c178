/*
 * Hands the class info of the lobby's controllers to the class registry in one pass, so that a
 * layout can name a controller and have it created. It holds no state of its own and needs no
 * screen, so what matters is only that it runs before the first lobby layout is loaded.
 */
#include "lobby/LobbyClasses.h"

#include "lobby/activity/ActivityController.h"
#include "lobby/activity/TurntableController.h"
#include "lobby/common/ConfirmController.h"
#include "lobby/common/MessageController.h"
#include "lobby/common/OptionController.h"
#include "lobby/loading/LoadingController.h"
#include "lobby/login/LoginAccountController.h"
#include "lobby/login/LoginController.h"
#include "lobby/login/LoginPhoneController.h"
#include "lobby/main/BottomController.h"
#include "lobby/main/MainController.h"
#include "lobby/main/NoticeController.h"
#include "lobby/shop/ChargeController.h"
#include "lobby/shop/ZoneMatchController.h"
#include "lobby/side/BrowserController.h"
#include "lobby/side/DailyGiftController.h"
#include "lobby/side/RecommendController.h"
#include "lobby/user/UserController.h"
#include "lobby/zone/ZoneController.h"
#include "lobby/zone/ZoneFriendController.h"
#include "lobby/zone/ZoneItemController.h"

namespace kel {

// The entries stand in alphabetical order, which makes a gap easy to see; a new controller needs
// its include above and its line here. Taking the address of each ms_classinfo also makes the
// linker demand the object file that defines it, even for a controller that no other code refers
// to.
void registerLobbyClasses() {
    Register(&ActivityController::ms_classinfo);
    Register(&BottomController::ms_classinfo);
    Register(&BrowserController::ms_classinfo);
    Register(&ChargeController::ms_classinfo);
    Register(&ConfirmController::ms_classinfo);
    Register(&DailyGiftController::ms_classinfo);
    Register(&LoadingController::ms_classinfo);
    Register(&LoginAccountController::ms_classinfo);
    Register(&LoginController::ms_classinfo);
    Register(&LoginPhoneController::ms_classinfo);
    Register(&MainController::ms_classinfo);
    Register(&MessageController::ms_classinfo);
    Register(&NoticeController::ms_classinfo);
    Register(&OptionController::ms_classinfo);
    Register(&RecommendController::ms_classinfo);
    Register(&TurntableController::ms_classinfo);
    Register(&UserController::ms_classinfo);
    Register(&ZoneController::ms_classinfo);
    Register(&ZoneFriendController::ms_classinfo);
    Register(&ZoneItemController::ms_classinfo);
    Register(&ZoneMatchController::ms_classinfo);
}

}  // namespace kel
