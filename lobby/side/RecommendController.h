#pragma once

#include <rapidjson/document.h>

#include "framework/KelController.h"

namespace engine {
namespace ui {
class ListView;
}
}  // namespace engine

namespace kel {

struct App;

// Recommended applications ("layout/recommend.kel", list view "listView"), one "layout/recommend_item.kel"
// per entry of "/rest/GameService/applications"; "visit" opens the application's address outside the game.
class RecommendController : public KelController {
    KEL_DECLARE_CLASS(RecommendController)
  public:
    void enterStage() override;
    void leaveStage() override;

    virtual void loadRecommend();
    virtual void loadRecommendResult(rapidjson::Document& document);
    virtual void onRecommendClicked(App* app);

    engine::ui::ListView* m_listView = nullptr;

  private:
    bool m_modal = false;
};

}  // namespace kel
