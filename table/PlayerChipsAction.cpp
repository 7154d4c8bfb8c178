/*
 * Looks up a seat's action status in two parallel tables, one for the icon and one for the voice
 * word.
 */
#include "table/PlayerChipsAction.h"

namespace table {

namespace {
// Statuses may share an icon: 1 and 6 both give the call icon, 5 and 7 the thinking one.
const char* const kIcons[kPlayerChipsActionCount] = {
    "icon_status_fold.png",  "icon_status_call.png",     "icon_status_check.png",
    "icon_status_raise.png", "icon_status_allin.png",    "icon_status_thinking.png",
    "icon_status_call.png",  "icon_status_thinking.png", "icon_status_waiting.png",
};
const char* const kVoices[kPlayerChipsActionCount] = {"fold", "call", "check", "raise", "allin",
                                                      "",     "",     "",      ""};
}  // namespace

const char* statusIconName(int action) {
    return action >= 0 && action < kPlayerChipsActionCount ? kIcons[action] : "";
}

const char* statusVoiceWord(int action) {
    return action >= 0 && action < kPlayerChipsActionCount ? kVoices[action] : "";
}

}  // namespace table
