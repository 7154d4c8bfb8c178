#pragma once

#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "framework/KelController.h"
#include "table/PlayerChipsAction.h"

namespace engine {
class Node;
}

namespace table {

// Where a seat shows its raise-chips display: above the seat or below it.
enum RaiseChipsPos {
    RAISE_CHIPS_POS_TOP = 0,
    RAISE_CHIPS_POS_BOTTOM = 1,
};

// Drives one seat ("layout/player.kel"): portrait, nickname, chips, action status (PlayerChipsAction),
// hole cards, hand class (1 royal flush to 10 high card) and win marks.
class PlayerSpriteController : public kel::KelController {
    KEL_DECLARE_CLASS(PlayerSpriteController)
  public:
    void enterStage() override;
    void leaveStage() override;

    void setPortrait(const std::string& path, int gender);
    void setNickname(const std::string& text);
    // 0: under the portrait, 1: above it; other values change nothing.
    void setNicknamePos(int pos);
    void setRemainChipLabel(int chips);
    // "+n" rising from the seat, then parked for the next time.
    void setAddChipLabel(int chips);
    void setStatue(PlayerChipsAction status);
    // Dims the whole seat (opacity 50) or restores it.
    void setOpacityDark(bool dark);
    void setCardType(const std::string& text);
    void setOverCardType(int handClass);
    void setPlayerWin();
    // The hole cards beside the portrait: faces for the viewer, backs for the others. A card below 0 is
    // not drawn.
    void showHoleCardsAtRight(bool isSelf, const std::vector<int>& cards);
    // The two cards face up over the seat at the show-down (tagged 10 and 11).
    void showHoleCardAtCenter(bool isSelf, const std::vector<int>& cards);
    // tag < 1: the show-down cards pass their opacity on; tag >= 1: that show-down card's face turns dark.
    void setHolecardDark(bool dark, int tag);
    void showChatMsg(const std::string& text, int n);
    void setRaiseChipsBGPos(int pos);
    void setRaiseChipsIcon(const std::string& file);
    void setRaiseChipsLabel(int chips);
    void actionEnterRoom() {}
    void actionThinking(int) {}
    void actionLeaveRoom() {}

    // The raise-chip background positions, by RaiseChipsPos.
    const engine::Vec2& raiseChipsPosition(int pos) const { return m_raiseChipsPos[pos == 1 ? 1 : 0]; }

  private:
    engine::Node* node(const char* name) const;
    void setVisible(const char* name, bool visible) const;
    // Loads one card of "layout/card.kel" painted as `number`, or null.
    engine::Node* makeCard(int number) const;

    engine::Vec2 m_raiseChipsPos[2] = {engine::Vec2(54, 184), engine::Vec2(54, -20)};
};

}  // namespace table
