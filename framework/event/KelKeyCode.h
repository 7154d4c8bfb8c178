#pragma once

#include <string>

namespace kel {

// The platform key code for a key name of the layout files ("KEY_BACK", "KEY_A", ...); exact comparison,
// 0 for a name that is not a key.
int getKeyCode(const std::string& name);

// The first key name of a code ("" for none); used by diagnostics and dumps.
const char* getKeyName(int code);

}  // namespace kel
