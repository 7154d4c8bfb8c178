#pragma once

#include <string>

#include "framework/KelNodeNeeds.h"

namespace engine {
class Node;
}

namespace table {

// The names GameNormalController looks up: in its own layout (game.kel) and in the layouts it reads or
// places itself. Its parts live in several files (GameNormal*.cpp); the declarations live here once.
extern const kel::KelNodeNeeds kTableNodes;       // layout/game.kel
extern const kel::KelNodeNeeds kSeatNodes;        // layout/player.kel, through each seat's view
extern const kel::KelNodeNeeds kPlayerInfoNodes;  // layout/playerinfo.kel
extern const kel::KelNodeNeeds kRaiseItemNodes;   // layout/raise_item.kel
extern const kel::KelNodeNeeds kChatTipNodes;     // layout/chattip.kel

// A named node anywhere under `root` (layouts nest their nodes), or null.
engine::Node* findNamed(engine::Node* root, const std::string& name);
// Writes a bet spot's or pot's amount into its "chip_num" label (layout/chip.kel).
void setChipAmount(engine::Node* chip, int amount);

}  // namespace table
