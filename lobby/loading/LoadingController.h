#pragma once

#include <string>

#include "engine/base/Types.h"
#include "framework/KelController.h"

namespace kel {

// The start-up screen ("layout/loading.kel"): sets up the process-wide services from the layout's
// properties ("releaseUrl", "androidMtcKey", "fitMode"), installs the reply-403 return to the login
// screen, then asks the lobby server whether the stored login is still valid and goes on to the main
// screen or the login screen.
class LoadingController : public KelController {
    KEL_DECLARE_CLASS(LoadingController)
  public:
    void enterStage() override;
    void leaveStage() override;
    void startLoading();

    // The design size "fitMode" 1 picks for a frame of that many pixels.
    static engine::Size fitModeOneDesignSize(const engine::Size& frameSize);
    // Applies "fitMode" to the running view: 1 and 2 set a design resolution, anything else leaves it.
    static void applyFitMode(const std::string& fitMode);
    // The lobby address to use: `server` (the application's server address, `kelpoker --server`) when it
    // is an http(s) address, else the layout's value.
    static std::string lobbyAddress(const std::string& releaseUrl, const std::string& server);
};

}  // namespace kel
