#pragma once

class DesktopPlatformSide;

// The desktop's payments and advertisements on its platform side, for the names the development server
// hands out:
//   "iap" ORDER RECEIPT   the store: answers on "iap_callback" with "paysuccess ORDER RECEIPT" (the store has
//                         paid), or "payfail ORDER" / "paycancel ORDER" when scripted so; "cancel" only
//                         records the call
//   "weixinpay" ...       WeChat pay: answers on "weixin_callback" "weixinPaySuccess" / "weixinPayFault" /
//                         "weixinPayCancel"
//   "videoad_desktop"     a stand-in video over the running scene (DesktopVideoAd); answers on
//                         "videoad_callback" "videoPlaySuccess" when watched, "videoPlayClose" when closed,
//                         "videoPlayFault" when scripted to fail. A script text is the countdown in seconds.
// A scripted answer text replaces the whole default report of "iap" and "weixinpay".
void addDesktopShopFeatures(DesktopPlatformSide& side);
