#include "lobby/login/LoginFields.h"

#include "framework/reader/KelReader.h"

namespace kel {

engine::ui::TextField* setUpLoginField(KelReader* reader, const char* name, const std::string& placeholder,
                                       const std::string& text, bool password,
                                       engine::ui::TextFieldDelegate* delegate) {
    auto* field = reader ? dynamic_cast<engine::ui::TextField*>(reader->getRef(name)) : nullptr;
    if (!field) return nullptr;
    field->setPlaceHolder(placeholder);
    field->setFontName("Courier");
    field->setFontSize(22);
    field->setString(text);
    if (password) field->setPasswordEnabled(true);
    field->setDelegate(delegate);
    field->addTouchEventListener([field](engine::Ref*, engine::ui::Widget::TouchEventType type) {
        if (type == engine::ui::Widget::TouchEventType::BEGAN) field->setString("");
    });
    return field;
}

std::string fieldText(engine::ui::TextField* field) {
    return field ? field->getString() : std::string();
}

}  // namespace kel
