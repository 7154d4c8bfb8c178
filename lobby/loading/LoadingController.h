#pragma once

#include <string>

#include "engine/base/Types.h"
#include "engine/core/View.h"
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

    // The screens are laid out on a box of kLayoutWidth x kLayoutHeight points. "fitMode" 1 shows the
    // box's whole height on frames at least as wide as the box (4:3 and wider: every phone in landscape)
    // and extends the width to the frame's shape (FIXED_HEIGHT: 1280x720 pixels give 1366x768 points,
    // 2400x1080 give 1707x768); the screens anchor their parts to the edges and the centre of that width.
    // The screens' backgrounds and bars reach kWidestLayout points (7:3, past every phone). A frame
    // narrower than the box, or wider than 7:3 (a desktop window resized so), shows the whole box, or the
    // widest one, with even bands at its sides (SHOW_ALL).
    static constexpr float kLayoutWidth = 1024, kLayoutHeight = 768, kWidestLayout = 1792;
    struct Fit {
        engine::Size design;
        engine::ResolutionPolicy policy;
    };
    static Fit fitModeOne(const engine::Size& frameSize);
    // Applies "fitMode" to the running view: 1 and 2 set a design resolution, anything else leaves it.
    // The value is kept, so that refit() can apply it again once the frame changed.
    static void applyFitMode(const std::string& fitMode);
    // Applies the last "fitMode" again to the view's current frame (a resized window).
    static void refit();
    // The frame became `frame` pixels: the view takes it, refit() runs, and when the design size changed
    // the running scene (dialogs and all) lays itself out again for it (KelReader::relayoutTree).
    static void followFrame(const engine::Size& frame);
    // The lobby address to use: "KELPOKER_SERVER" from the environment when it holds an http(s)
    // address (the launcher of `make run` and `kelpoker --server` set it), else the layout's value.
    static std::string lobbyAddress(const std::string& releaseUrl);
};

}  // namespace kel
