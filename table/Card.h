#pragma once

#include <string>

namespace table {

// One card is 0 to 51: suit = number / 13 (diamond, club, heart, spade), rank = number % 13 (2 to ace).
// A negative number stands for no card and is never drawn.
struct Card {
    static bool isCard(int number) { return number >= 0 && number < 52; }
    static int suit(int number) { return number / 13; }
    static int rank(int number) { return number % 13; }
    // "diamond", "club", "heart", "spade"; "" for no card.
    static const char* suitName(int number);
    // "2" ... "10", "j", "q", "k", "a"; "" for no card.
    static const char* rankName(int number);
    // "red" for diamonds and hearts, "black" for clubs and spades; "" for no card.
    static const char* colorName(int number);
};

}  // namespace table
