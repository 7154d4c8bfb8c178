#pragma once

#include <string>

#include "engine/ui/TextField.h"
#include "framework/KelNodeNeeds.h"

namespace kel {

class KelNodeNeeds;
class KelReader;

// The text fields of the login dialogs: looked up by name (declared in `needs` as text fields), set up with
// the dialogs' placeholder, font and text, and emptied when a touch begins on them.
engine::ui::TextField* setUpLoginField(const KelNodeNeeds& needs, KelReader* reader, const char* name,
                                       const std::string& placeholder, const std::string& text, bool password,
                                       engine::ui::TextFieldDelegate* delegate);
// The field's text, "" when the field is gone.
std::string fieldText(engine::ui::TextField* field);

}  // namespace kel
