#pragma once

#include "framework/KelController.h"

namespace kel {

// The important notice ("layout/notice.kel"): its text is the layout's own; while shown it takes every
// touch, so the lobby beneath is not pressed through it.
class NoticeController : public KelController {
    KEL_DECLARE_CLASS(NoticeController)
  public:
    void enterStage() override;

  private:
    bool modal = false;
};

}  // namespace kel
