#pragma once

#include <string>

#include "engine/base/Ref.h"
#include "engine/base/WeakPtr.h"
#include "table/PlayerChipsAction.h"

namespace engine {
class Node;
class ProgressTimer;
}  // namespace engine

namespace table {

class PlayerSpriteController;

// One player in the room. Reference counted so that timed actions can hold a weak handle to it and find
// it gone when the player left in the meantime; its nodes belong to the table and are held weakly too.
struct PlayerInfo : engine::Ref {
    static PlayerInfo* create() { return engine::autoreleased(new PlayerInfo()); }

    int id = 0;
    std::string name;
    std::string nickname;
    int gender = 0;
    PlayerChipsAction actionStatus = PLAYER_FOLD;
    int chips = 0;
    int holeCards[2] = {-1, -1};
    int roundBet = 0;
    int position = 0;  // server seat 1 to 6; 0 or less: not seated; -1 after standing up
    int chair = 0;     // screen chair 0 to 5
    bool isSelf = false;
    int playerStatus = 0;
    // The stack the results of the hand leave him with, from "over" until "end" (-1: none pending); the
    // label counts up to it as the won chips land and shows it at "end" whatever did not land.
    int resultChips = -1;
    engine::WeakPtr<engine::Node> seatNode;
    engine::WeakPtr<engine::Node> betNode;
    engine::WeakPtr<engine::ProgressTimer> thinkingTimer;
    engine::WeakPtr<PlayerSpriteController> seatView;

  private:
    PlayerInfo() = default;
};

}  // namespace table
