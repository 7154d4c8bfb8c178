#pragma once

#include <string>
#include <vector>

#include "data/Records.h"
#include "framework/KelController.h"
#include "lobby/common/ScreenFunctions.h"

namespace engine {
namespace ui {
class ListView;
}
}  // namespace engine

namespace kel {

// The activities ("layout/activity.kel"): one "layout/activity_item.kel" per activity. Starting one runs
// the function its action names (a payment, a share, a video, a page, the lucky wheel); when that reports
// success the screen asks the lobby server for the reward.
class ActivityController : public KelController {
    KEL_DECLARE_CLASS(ActivityController)
  public:
    ActivityController() : m_functions(this) {}

    void enterStage() override;
    void leaveStage() override;

    virtual void loadActivity(bool useCache);
    virtual void loadActivityResult(std::vector<Activity*>& activities);
    virtual void onActivityClicked(Activity* activity);
    virtual void executeActivity(std::string action, std::string actionArg);
    virtual void onActivityCallback();

    Activity* currentActivity() const { return m_currentActivity; }

    // The lucky wheel: replaces the running scene by "layout/turntable.kel" with `text` as its user data.
    // Refers to no screen, so it stays registered once the activities have gone.
    static std::string showTurntable(std::string text);
    static const char* const kBusyTip;

  private:
    void endActivity() { m_currentActivity = nullptr; }

    engine::ui::ListView* m_listView = nullptr;
    Activity* m_currentActivity = nullptr;
    ScreenFunctions m_functions;
    bool m_modal = false;
};

}  // namespace kel
