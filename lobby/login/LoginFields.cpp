/*
 * Prepares a login text field and reads its text back, with both functions accepting that the
 * field may be absent. A missing field gives null at set-up and "" on reading, so the dialogs
 * treat it as empty input.
 */
#include "lobby/login/LoginFields.h"

#include "framework/KelNodeNeeds.h"
#include "framework/reader/KelReader.h"

namespace kel {

engine::ui::TextField* setUpLoginField(const KelNodeNeeds& needs, KelReader* reader, const char* name,
                                       const std::string& placeholder, const std::string& text, bool password,
                                       engine::ui::TextFieldDelegate* delegate) {
    auto* field = needs.get<engine::ui::TextField>(reader, name, NodeKind::TextField);
    if (!field) return nullptr;
    field->setPlaceHolder(placeholder);
    field->setFontName("Courier");
    field->setFontSize(22);
    field->setString(text);
    // False does not switch hiding off; the field keeps what the layout set.
    if (password) field->setPasswordEnabled(true);
    field->setDelegate(delegate);
    field->addTouchEventListener([field](engine::Ref*, engine::ui::Widget::TouchEventType type) {
        // A touch clears the whole text, pre-filled values included, so a saved password is
        // retyped and not edited.
        if (type == engine::ui::Widget::TouchEventType::BEGAN) field->setString("");
    });
    return field;
}

std::string fieldText(engine::ui::TextField* field) {
    return field ? field->getString() : std::string();
}

}  // namespace kel
