/*
 * Plays the payment services and the video advertisement, each as a feature whose outcome is
 * chosen by its script mode. The calls return an empty string at once, and the outcome follows
 * through Request::later on the callback of that service. The video differs in that a normal
 * answer waits for DesktopVideoAd to finish or be closed.
 */
#include "app/DesktopShopFeatures.h"

#include <cstdlib>

#include "app/DesktopPlatformSide.h"
#include "app/DesktopVideoAd.h"

namespace {

using Mode = DesktopPlatformSide::Mode;
using Request = DesktopPlatformSide::Request;

// "A17 R9" gives "A17"; an argument without a space is returned whole.
std::string orderNumber(const std::string& argument) {
    return argument.substr(0, argument.find(' '));
}

std::string store(const Request& r) {
    if (r.argument == "cancel") return std::string();  // the shop closed during a payment
    switch (r.script.mode) {
        case Mode::Answer:
            // The whole argument is echoed: "A17 R9" is reported as "paysuccess A17 R9", the three
            // words that the application's "iap_callback" needs to confirm the payment.
            r.later("iap_callback", r.script.text.empty() ? "paysuccess " + r.argument : r.script.text);
            break;
        case Mode::Fail:
            r.later("iap_callback", "payfail " + orderNumber(r.argument));
            break;
        case Mode::Cancel:
            r.later("iap_callback", "paycancel " + orderNumber(r.argument));
            break;
        case Mode::Silent:
            break;
    }
    return std::string();
}

// Works like the store, but the default reports carry no order number.
std::string weixinPay(const Request& r) {
    if (r.argument == "cancel") return std::string();
    switch (r.script.mode) {
        case Mode::Answer:
            r.later("weixin_callback", r.script.text.empty() ? "weixinPaySuccess" : r.script.text);
            break;
        case Mode::Fail:
            r.later("weixin_callback", "weixinPayFault");
            break;
        case Mode::Cancel:
            r.later("weixin_callback", "weixinPayCancel");
            break;
        case Mode::Silent:
            break;
    }
    return std::string();
}

std::string video(const Request& r) {
    switch (r.script.mode) {
        case Mode::Answer: {
            // atoi gives 0 for a text that is not a number, and DesktopVideoAd turns 0 or less
            // into its default length.
            const int seconds =
                r.script.text.empty() ? DesktopVideoAd::kDefaultSeconds : std::atoi(r.script.text.c_str());
            // Copied out because the request no longer exists when the video ends. The side is
            // held as a plain pointer and must outlive the video.
            const std::string name = r.name;
            DesktopPlatformSide* side = r.side;
            DesktopVideoAd::show(seconds, [name, side](bool watched) {
                // A fresh request made just to reach later, which uses its name for the log; the
                // empty argument and default script are not read.
                Request report{name, "", {}, side};
                report.later("videoad_callback", watched ? "videoPlaySuccess" : "videoPlayClose");
            });
            break;
        }
        case Mode::Fail:
            // Failure and cancellation are reported without showing a video.
            r.later("videoad_callback", "videoPlayFault");
            break;
        case Mode::Cancel:
            r.later("videoad_callback", "videoPlayClose");
            break;
        case Mode::Silent:
            break;
    }
    return std::string();
}

}  // namespace

// Adding by name replaces an earlier entry, so a second call on the same side changes nothing.
void addDesktopShopFeatures(DesktopPlatformSide& side) {
    side.addFeature("iap", store);
    side.addFeature("weixinpay", weixinPay);
    side.addFeature("videoad_desktop", video);
}
