#pragma once

namespace table {

// A seat's action status: the argument of the seat view's status icon. Each value indexes the
// status-icon table.
enum PlayerChipsAction {
    PLAYER_FOLD = 0,
    PLAYER_CALL = 1,
    PLAYER_CHECK = 2,
    PLAYER_RAISE = 3,
    PLAYER_ALLIN = 4,
    PLAYER_THINKING = 5,
    PLAYER_CALL2 = 6,
    PLAYER_SILENT_BET = 7,
    PLAYER_WAITING = 8,
};

constexpr int kPlayerChipsActionCount = 9;

// "icon_status_fold.png" and so on (a frame of the game sheet); "" out of range.
const char* statusIconName(int action);
// The voice word of fold, call, check, raise and all in ("fold" ... "allin"); "" for the others.
const char* statusVoiceWord(int action);

}  // namespace table
