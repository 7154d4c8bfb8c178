#pragma once

#include "framework/KelController.h"

namespace kel {

// The in-game browser ("layout/browser.kel"): web view "webView" with back "retrunBtn", "forwardBtn" and
// "refreshBtn". The address comes as the root's user data; the layout's own actions close it.
class BrowserController : public KelController {
    KEL_DECLARE_CLASS(BrowserController)
  public:
    void enterStage() override;
    void leaveStage() override;

  private:
    bool m_modal = false;
};

}  // namespace kel
