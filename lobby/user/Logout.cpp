#include "lobby/user/Logout.h"

#include "engine/base/Log.h"
#include "framework/KelDirector.h"

namespace kel {

void postLogout() {
    KelDirector::getInstance()->httpPostGetJson(
        "/rest/UserService/logout", {},
        [](int code, rapidjson::Document&) {
            engine::log("result %d", code);
            // After the answer, so that no cookie it carries survives: the next start finds no session.
            KelDirector::getInstance()->clearCookies();
            KelDirector::getInstance()->replaceScene("layout/login.kel", "TransitionMoveInR", 0.5f);
        },
        nullptr);
}

}  // namespace kel
