#pragma once

#include <cstdint>
#include <string>

#include <rapidjson/document.h>

#include "framework/KelController.h"
#include "lobby/main/LobbyList.h"

namespace engine {
class Label;
class Node;
class Ref;
class Sprite;
namespace ui {
class ListView;
class Widget;
}  // namespace ui
}  // namespace engine

namespace kel {

// The user profile: the information tab (portrait, gender, nickname, figures, binds, logout) and the
// fortune tab (score history, a page at a time).
class UserController : public KelController {
    KEL_DECLARE_CLASS(UserController)
  public:
    void enterStage() override;
    void leaveStage() override;

    void refreshUserBindBtns(engine::Ref* object);
    void loadUserBinds();
    void postUserBindWeChat(const std::string& code);
    void postUserGender(int32_t gender);
    void postUserRealName(const std::string& name);
    void postLogout();
    void loadUserScores();
    void loadUserScoresResult(rapidjson::Document& document);

    // x / games × 100 when 1 ≤ x ≤ games, else 0, as "%.2f％".
    static std::string rateText(int64_t count, int64_t games);

    int32_t getPageOffset() const { return pageOffset; }

  private:
    void selectTab(bool info);
    void showPortrait();
    void setGenderMarks(int32_t gender);

    engine::ui::Widget* userInfoTab = nullptr;
    engine::ui::Widget* userFortuneTab = nullptr;
    engine::ui::Widget* weixin = nullptr;
    engine::ui::Widget* phone = nullptr;
    engine::Node* userInfoNode = nullptr;
    engine::Node* userFortuneNode = nullptr;
    engine::ui::ListView* listView = nullptr;
    engine::Label* page = nullptr;
    engine::Node* loading = nullptr;
    engine::ui::Widget* lastBtn = nullptr;
    engine::ui::Widget* nextBtn = nullptr;
    engine::ui::Widget* submit = nullptr;
    int32_t pageOffset = 0;
    int32_t pageSize = 10;
    int32_t total = 0;
    bool weixinInstalled = false;
    bool modal = false;
    LatestReply scoreReplies;
};

}  // namespace kel
