#pragma once

#include <string>

#include "framework/KelDirector.h"

namespace kel {

// The lobby server's login and binding requests (paths and parameters in one place) and the texts shown
// for their failure statuses. Every login request carries the client parameters.
class LoginRequests {
  public:
    using Callback = KelDirector::JsonCallback;

    static void loginGuest(const std::string& username, const std::string& password, Callback cb,
                           void* owner);
    static void loginWeixin(const std::string& code, Callback cb, void* owner);
    static void loginAccount(const std::string& username, const std::string& password, Callback cb,
                             void* owner);
    static void sendCode(const std::string& mobile, Callback cb, void* owner);
    static void loginMobile(const std::string& mobile, const std::string& vcode, Callback cb, void* owner);
    static void bindMobile(const std::string& mobile, const std::string& vcode, Callback cb, void* owner);
    static void bindWeixin(const std::string& code, Callback cb, void* owner);

    // A successful login: the user goes into the data manager and the lobby's main screen comes in.
    static void enterLobby(const rapidjson::Value& user);

    // "密码无效" (422), "用户不存在" (431), "验证码不对" (433), else "登入失败啦!".
    static const char* loginFailureText(int status);
    // As the login texts, with 426 "其他用户已经绑定登录方式" (a mobile number) or
    // "抱歉！其他用户已经绑定该微信" (WeChat), else "绑定失败啦!".
    static const char* bindFailureText(int status, bool weixin);

    static constexpr const char* kNetworkFailure = "失败啦! 亲确认您的网络是否正常哦.";
};

}  // namespace kel
