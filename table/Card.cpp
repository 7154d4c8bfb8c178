/*
 * Turns a card number into name parts, checking the range before indexing the tables: 23 is suit 1
 * and rank 10, so "club", "q" and "black".
 */
#include "table/Card.h"

namespace table {

namespace {
const char* const kSuits[4] = {"diamond", "club", "heart", "spade"};
const char* const kRanks[13] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "j", "q", "k", "a"};
}  // namespace

const char* Card::suitName(int number) {
    return isCard(number) ? kSuits[suit(number)] : "";
}

const char* Card::rankName(int number) {
    return isCard(number) ? kRanks[rank(number)] : "";
}

const char* Card::colorName(int number) {
    if (!isCard(number)) return "";
    return suit(number) % 2 == 0 ? "red" : "black";
}

}  // namespace table
