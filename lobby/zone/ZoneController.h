#pragma once

#include <cstdint>

#include "framework/KelController.h"

namespace kel {

// The zone list ("layout/zone.kel"): the zones of the stored "zone_type", side by side, each a zone item.
class ZoneController : public KelController {
    KEL_DECLARE_CLASS(ZoneController)
  public:
    void enterStage() override;
    void leaveStage() override;

    void initListView();

  private:
    int32_t zoneType = 1;
};

}  // namespace kel
