#pragma once

#include "engine/ui/CheckBox.h"
#include "engine/ui/Slider.h"
#include "framework/KelController.h"

namespace kel {

// The settings screen ("layout/option.kel"): check boxes under "checkboxes" bound to stored settings by
// name, and the sliders "music_value" and "effect_value" bound to the director's volumes.
class OptionController : public KelController {
    KEL_DECLARE_CLASS(OptionController)
  public:
    void enterStage() override;
    void leaveStage() override;
    void selectedEvent(engine::Ref* sender, engine::ui::CheckBox::EventType type);
    void sliderEvent(engine::Ref* sender, engine::ui::Slider::EventType type);

    engine::ui::Slider* m_musicSlider = nullptr;
    engine::ui::Slider* m_effectSlider = nullptr;

  private:
    bool m_modal = false;
};

}  // namespace kel
