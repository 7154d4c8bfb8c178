/*
 * Turns a hand class from 1 to 10 into its display text or title image through a range check and a
 * table lookup.
 */
#include "table/HandClass.h"

namespace table {

namespace {
const char* const kNames[10] = {"皇家同花顺", "同花顺", "金刚", "葫芦", "同花",
                                "顺子",       "三条",   "两对", "对子", "高牌"};
const char* const kTitles[10] = {
    "title_0_royalflush.png", "title_0_straightflush.png", "title_0_fourkind.png",  "title_0_fullhouse.png",
    "title_0_flush.png",      "title_0_straight.png",      "title_0_threekind.png", "title_0_twopair.png",
    "title_0_onepair.png",    "title_0_highcard.png",
};
}  // namespace

const char* HandClass::name(int value) {
    // Class 1 sits at index 0, so 4 reads entry 3, the full house.
    return isHandClass(value) ? kNames[value - 1] : "";
}

const char* HandClass::titleImage(int value) {
    return isHandClass(value) ? kTitles[value - 1] : "";
}

}  // namespace table
