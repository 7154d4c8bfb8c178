/*
 * Turns each login and binding action into a POST through KelDirector and turns the outcome into a
 * scene change or a message text. The login requests pass through postWithClient; sending a code
 * and binding call the director directly and go without the client parameters. The caller's owner
 * pointer is handed on unchanged and is what the caller later cancels by. After a successful login
 * the caller passes the reply to enterLobby, and after a failure it looks up the text by status.
 */
#include "lobby/login/LoginRequests.h"

#include "data/KelManager.h"

namespace kel {

namespace {
// Takes the parameters by value, so the client's entries are added to this call's own copy.
void postWithClient(const char* path, KelDirector::Params params, LoginRequests::Callback cb, void* owner) {
    for (auto& p : loginClientParams())
        params.insert(p);
    KelDirector::getInstance()->httpPostGetJson(path, params, std::move(cb), owner);
}
}  // namespace

void LoginRequests::loginGuest(const std::string& username, const std::string& password, Callback cb,
                               void* owner) {
    postWithClient("/rest/UserService/login_guest", {{"username", username}, {"password", password}},
                   std::move(cb), owner);
}

void LoginRequests::loginWeixin(const std::string& code, Callback cb, void* owner) {
    postWithClient("/rest/UserService/login_third", {{"usertype", "8"}, {"usertoken", code}, {"appid", "3"}},
                   std::move(cb), owner);
}

void LoginRequests::loginAccount(const std::string& username, const std::string& password, Callback cb,
                                 void* owner) {
    postWithClient("/rest/UserService/login", {{"username", username}, {"password", password}}, std::move(cb),
                   owner);
}

void LoginRequests::sendCode(const std::string& mobile, Callback cb, void* owner) {
    KelDirector::getInstance()->httpPostGetJson("/rest/UserService/send_vsms", {{"mobile", mobile}},
                                                std::move(cb), owner);
}

void LoginRequests::loginMobile(const std::string& mobile, const std::string& vcode, Callback cb,
                                void* owner) {
    postWithClient("/rest/UserService/login_mobile", {{"mobile", mobile}, {"vcode", vcode}}, std::move(cb),
                   owner);
}

void LoginRequests::bindMobile(const std::string& mobile, const std::string& vcode, Callback cb,
                               void* owner) {
    // The binder path serves both kinds of binding: type 9 carries the number as openId and the
    // code as token, while type 8 in bindWeixin sends a token alone.
    KelDirector::getInstance()->httpPostGetJson("/rest/UserService/binder",
                                                {{"openId", mobile}, {"token", vcode}, {"type", "9"}},
                                                std::move(cb), owner);
}

void LoginRequests::bindWeixin(const std::string& code, Callback cb, void* owner) {
    KelDirector::getInstance()->httpPostGetJson("/rest/UserService/binder", {{"type", "8"}, {"token", code}},
                                                std::move(cb), owner);
}

void LoginRequests::enterLobby(const rapidjson::Value& user) {
    // A login begins a session: its bindings are asked for again (the profile's "binders").
    KelManager::getInstance()->userBinds.clear();
    // The user is read before the scene is replaced, because controllers such as BottomController
    // take their texts from KelManager as they enter the stage.
    KelManager::getInstance()->readUser(user);
    KelDirector::getInstance()->replaceScene("layout/main.kel", "TransitionMoveInL", 0.5f);
}

// Returns string literals, so the result is never null and nobody has to free it.
const char* LoginRequests::loginFailureText(int status) {
    switch (status) {
        case 422:
            return "密码无效";
        case 431:
            return "用户不存在";
        case 433:
            return "验证码不对";
        default:
            return "登入失败啦!";
    }
}

const char* LoginRequests::bindFailureText(int status, bool weixin) {
    switch (status) {
        // These statuses are listed one by one so that the rest keep the binding text: 431 gives
        // the login wording, while 500 falls to the default below.
        case 422:
        case 431:
        case 433:
            return loginFailureText(status);
        case 426:
            return weixin ? "抱歉！其他用户已经绑定该微信" : "其他用户已经绑定登录方式";
        default:
            return "绑定失败啦!";
    }
}

}  // namespace kel
