#pragma once

namespace table {

// Hand classes 1 (royal flush) to 10 (high card), as the server sends them in "29"; the client never
// evaluates hands itself.
struct HandClass {
    static bool isHandClass(int value) { return value >= 1 && value <= 10; }
    // The Chinese name shown as text; "" for 0 or less and above 10.
    static const char* name(int value);
    // The title frame shown on the seat ("title_0_highcard.png" for 10); "" when none.
    static const char* titleImage(int value);
};

}  // namespace table
