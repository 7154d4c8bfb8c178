#pragma once
// Nicknames players choose: what may be one, and the key two names are compared by.
#include <string>

namespace devserver {

class Nickname {
  public:
    // Valid UTF-8 of 1 to 24 characters, not only spaces, without control characters and without characters
    // that draw nothing or turn the text's direction (zero-width characters, direction marks and overrides,
    // fillers), which would let a name look like another's or carry hidden text.
    static bool valid(const std::string& name);
    // The form two names are compared in: full-width letters and digits as their ASCII forms, ASCII letters
    // in lower case, every kind of space as one space, no spaces at either end.
    static std::string key(const std::string& name);
};

}  // namespace devserver
