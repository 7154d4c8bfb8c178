#pragma once

#include <cstdint>

#include "framework/KelController.h"

namespace kel {

// The seven-day gift calendar ("layout/dailygift.kel"): labels "dayGoldNum1".."dayGoldNum7", marks
// "dayChoose1".."dayChoose7" and the button "onGainClicked", which collects today's gift.
class DailyGiftController : public KelController {
    KEL_DECLARE_CLASS(DailyGiftController)
  public:
    void enterStage() override;
    void leaveStage() override;

    // The gift of `day` (1 to 7), 0 when the gift list has no such entry.
    int32_t getDayGoldNum(int32_t day) const;

    int32_t m_giftDay = 0;
    bool m_canGain = true;

  private:
    void onGain();

    bool m_modal = false;
};

}  // namespace kel
