#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/Records.h"
#include "framework/KelController.h"
#include "lobby/main/LobbyList.h"

namespace engine {
class Label;
class Node;
namespace ui {
class ListView;
class Widget;
}  // namespace ui
}  // namespace engine

namespace kel {

// The lobby home ("layout/main.kel"): the day's game data, the rank lists with the scrolling notice line or
// the notice list, the one-time notices and the daily gift, the browser and invitations from the platform
// side, and the logout question.
class MainController : public KelController {
    KEL_DECLARE_CLASS(MainController)
  public:
    void enterStage() override;
    void leaveStage() override;

    void onDataOK();
    void onStart();
    void scrollNotice();
    void loadRank(const std::string& type);
    void showRank(const std::vector<ScoreRank>& list);

    int32_t getScrollX() const { return scrollX; }

  private:
    void selectRankTab(engine::ui::Widget* selected, const char* type);
    void showNotices();
    void onExitClicked();

    engine::ui::ListView* rankList = nullptr;
    engine::ui::Widget* rank1 = nullptr;
    engine::ui::Widget* rank2 = nullptr;
    engine::ui::Widget* rank3 = nullptr;
    engine::Node* rankNode = nullptr;
    engine::Node* noticeNode = nullptr;
    engine::Node* noticeBoard = nullptr;
    int32_t scrollX = 0;
    engine::Label* noticeLabel = nullptr;
    engine::Node* waitLayer = nullptr;
    engine::Node* rankEmpty = nullptr;  // "暂无排名" over an empty rank list
    bool dataShown = false;
    bool giftShown = false;        // this visit opened with the day's gift; the notices wait
    std::string rankType = "day";  // the tab shown
    int64_t rankScore = 0;         // the player's chips when the shown rank list was asked for
    // A room invitation ("joinRoom") that came before the game data: the join needs the zones.
    std::string pendingRoom;
    LatestReply rankReplies;
};

}  // namespace kel
