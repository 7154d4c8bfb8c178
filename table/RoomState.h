#pragma once

#include <string>
#include <vector>

#include "engine/base/WeakPtr.h"

namespace engine {
class Node;
class Sprite;
namespace ui {
class ListView;
}
}  // namespace engine

namespace table {

// The room of one table screen: what the server last said about pots, cards and the dealer, and the
// table's own nodes for them (held weakly: the table's node tree owns them).
struct RoomState {
    static constexpr int kMaxPots = 10;
    static constexpr int kMaxPublicCards = 5;

    int id = 0;
    std::string address;
    int pots[kMaxPots] = {};
    int callLevel = 0;
    std::vector<int> betValues;
    int publicCards[kMaxPublicCards] = {-1, -1, -1, -1, -1};
    int street = 0;  // 0 before the flop, 1 flop, 2 turn, 3 river
    int gameStatus = 0;
    int dealerPosition = 0;
    int turnTime = 0;
    bool autoAction[3] = {};
    int seatOffset = 0;
    engine::WeakPtr<engine::Sprite> dealerButton;
    std::vector<engine::WeakPtr<engine::Node>> publicCardNodes;
    std::vector<engine::WeakPtr<engine::Node>> potNodes;
    engine::WeakPtr<engine::ui::ListView> raiseList;
};

}  // namespace table
