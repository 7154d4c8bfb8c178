/*
 * Binds the settings screen's controls to what they control: check boxes to stored settings,
 * sliders to the director's volumes. On entry the controls take over the present values, and from
 * then on each change is written straight through, so there is no confirm step and nothing to save
 * on leaving.
 */
#include "lobby/common/OptionController.h"

#include "engine/base/Log.h"
#include "engine/io/UserDefault.h"
#include "framework/KelDirector.h"
#include "framework/KelNodeNeeds.h"
#include "framework/reader/KelReader.h"
#include "lobby/common/MessageController.h"

namespace kel {

KEL_DEFINE_CLASS(OptionController)

namespace {
const KelNodeNeeds kNodes("OptionController", "",
                          {{"checkboxes", NodeKind::Node},
                           {"music_value", NodeKind::Slider},
                           {"effect_value", NodeKind::Slider}});
}  // namespace

void OptionController::enterStage() {
    KelController::enterStage();
    engine::log("OptionController onenter ");
    makeModal(getOwner(), m_modal);
    if (!m_reader) return;
    std::vector<engine::Node*> boxes;
    if (engine::Node* holder = kNodes.node(m_reader, "checkboxes")) boxes = holder->getChildren();
    m_musicSlider = kNodes.get<engine::ui::Slider>(m_reader, "music_value", NodeKind::Slider);
    m_effectSlider = kNodes.get<engine::ui::Slider>(m_reader, "effect_value", NodeKind::Slider);
    auto* director = KelDirector::getInstance();
    // The positions are set before the listeners are added below, so filling in the present
    // volumes cannot come back as a change by the player.
    if (m_effectSlider) m_effectSlider->setPercent(director->getEffectsVolume());
    if (m_musicSlider) m_musicSlider->setPercent(director->getMusicVolume());
    for (auto* slider : {m_musicSlider, m_effectSlider})
        if (slider)
            slider->addEventListener(
                [this](engine::Ref* s, engine::ui::Slider::EventType t) { sliderEvent(s, t); });
    auto* settings = engine::UserDefault::getInstance();
    for (engine::Node* node : boxes) {
        auto* box = dynamic_cast<engine::ui::CheckBox*>(node);
        if (!box) continue;
        // The node's name is the storage key, so renaming a box in the layout loses its stored
        // choice. With nothing stored yet, the state drawn in the layout counts. Children that are
        // no check boxes are skipped.
        box->setSelected(settings->getBoolForKey(box->getName().c_str(), box->isSelected()));
        box->addEventListener(
            [this](engine::Ref* s, engine::ui::CheckBox::EventType t) { selectedEvent(s, t); });
    }
}

void OptionController::leaveStage() {
    KelController::leaveStage();
}

void OptionController::selectedEvent(engine::Ref* sender, engine::ui::CheckBox::EventType type) {
    auto* box = dynamic_cast<engine::ui::CheckBox*>(sender);
    if (!box) return;
    engine::UserDefault::getInstance()->setBoolForKey(box->getName().c_str(),
                                                      type == engine::ui::CheckBox::EventType::SELECTED);
}

// The event type is ignored, so each event applies the slider's present percentage. Only the name
// "effect_value" is tested; a slider with another name would set the music volume.
void OptionController::sliderEvent(engine::Ref* sender, engine::ui::Slider::EventType) {
    auto* slider = dynamic_cast<engine::ui::Slider*>(sender);
    if (!slider) return;
    if (slider->getName() == "effect_value")
        KelDirector::getInstance()->setEffectsVolume(slider->getPercent());
    else
        KelDirector::getInstance()->setMusicVolume(slider->getPercent());
}

}  // namespace kel
