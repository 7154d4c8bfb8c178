/*
 * Fills a horizontal list with applications the server recommends and opens the chosen one's
 * address through the platform. Entering prepares and empties the list, then sends the request; a
 * 200 reply is turned into list items with a title, an icon and a button that carries the entry's
 * record. A tap on that button hands the record to onRecommendClicked. Leaving cancels the
 * requests made in this controller's name, because their replies use it.
 */
#include "lobby/side/RecommendController.h"

#include "engine/base/Log.h"
#include "engine/core/Application.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/ListView.h"
#include "framework/JsonUtil.h"
#include "framework/KelDirector.h"
#include "framework/KelNodeNeeds.h"
#include "framework/reader/KelReader.h"
#include "lobby/common/MessageController.h"
#include "lobby/shop/ItemList.h"
#include "lobby/side/App.h"

namespace kel {

KEL_DEFINE_CLASS(RecommendController)

namespace {
const KelNodeNeeds kNodes("RecommendController", "", {{"listView", NodeKind::ListView}});
const KelNodeNeeds kItemNodes("RecommendController", "layout/recommend_item.kel",
                              {{"title", NodeKind::Label},
                               {"icon", NodeKind::Sprite},
                               {"visit", NodeKind::Button}});
}  // namespace

namespace {
constexpr float kIconSize = 140;
}

void RecommendController::enterStage() {
    KelController::enterStage();
    makeModal(getOwner(), m_modal);
    m_listView = kNodes.get<engine::ui::ListView>(m_reader, "listView", NodeKind::ListView);
    if (!m_listView) engine::log("RecommendController: the layout has no list view listView");
    ItemList::setUp(m_listView, engine::ui::ScrollView::Direction::HORIZONTAL);
    if (m_listView) m_listView->removeAllItems();
    loadRecommend();
}

void RecommendController::leaveStage() {
    KelController::leaveStage();
    KelDirector::getInstance()->cancelHttpRequest(this);
}

void RecommendController::loadRecommend() {
    KelDirector::getInstance()->httpGetJson(
        "/rest/GameService/applications", KelDirector::Params{{"platform", "2"}},
        [this](int status, rapidjson::Document& doc) {
            if (status == 200) loadRecommendResult(doc);
        },
        this);
}

void RecommendController::loadRecommendResult(rapidjson::Document& document) {
    if (!m_listView) return;
    // Emptying first makes a second reply replace the items instead of adding to them. A reply
    // that is not an array leaves the list empty with an inner width of 0.
    m_listView->removeAllItems();
    const float height = float(int(m_listView->getContentSize().height));
    float width = 0;
    if (document.IsArray()) {
        for (const auto& e : document.GetArray()) {
            ItemList::Item item = ItemList::read("layout/recommend_item.kel", kItemNodes);
            if (!item.root) continue;
            // autorelease gives up the creating reference, so the record lives on through the
            // button's user object set below. The click callback holds a plain pointer and relies
            // on that.
            auto* app = new App();
            app->autorelease();
            app->title = JsonUtil::getString(&e, "title");
            app->icon = JsonUtil::getString(&e, "icon");
            app->url = JsonUtil::getString(&e, "url");
            // In an object entry, an id that is missing or not a 32-bit integer becomes 0.
            auto id = e.IsObject() ? e.FindMember("id") : e.MemberEnd();
            app->id = e.IsObject() && id != e.MemberEnd() && id->value.IsInt() ? id->value.GetInt() : 0;
            ItemList::setText(item, "title", app->title);
            engine::Sprite* icon = kItemNodes.sprite(item.reader, "icon");
            if (icon && !app->icon.empty()) {
                // rfind with position 0 can match at the start alone, so this is a prefix test.
                // Other non-empty names are taken as sprite frames.
                if (app->icon.rfind("http://", 0) == 0 || app->icon.rfind("/", 0) == 0)
                    KelDirector::getInstance()->downloadSprite(app->icon, icon,
                                                               engine::Size(kIconSize, kIconSize), this);
                else if (!icon->initWithSpriteFrameName(app->icon))
                    engine::log("RecommendController: no sprite frame %s", app->icon.c_str());
                const engine::Size s = icon->getContentSize();
                // The axes are scaled separately to fill the square: a 70 by 280 sprite gets 2.0
                // and 0.5. A sprite without a size is left alone, as dividing by 0 gives no usable
                // scale.
                if (s.width > 0 && s.height > 0) {
                    icon->setScaleX(kIconSize / s.width);
                    icon->setScaleY(kIconSize / s.height);
                }
            }
            if (auto* visit = kItemNodes.get<engine::ui::Button>(item.reader, "visit", NodeKind::Button)) {
                visit->setUserObject(app);  // the button owns the record
                ItemList::onVisit(item, "visit", app,
                                  [this](void* a) { onRecommendClicked(static_cast<App*>(a)); });
            }
            m_listView->pushBackCustomItem(item.root);
            // The sum is cut to whole units after each item: two items 250.6 wide give 250, then
            // 500.
            width = float(int(width + item.root->getContentSize().width));
        }
    }
    m_listView->setInnerContainerSize(engine::Size(width, height));
}

void RecommendController::onRecommendClicked(App* app) {
    if (!app) return;
    if (auto* application = engine::Application::getInstance())
        application->openURL(app->url);
    else
        engine::log("RecommendController: no application to open %s", app->url.c_str());
}

}  // namespace kel
