/*
 * Shows the list of activities and carries one of them at a time from the tap to the reward. A tap
 * makes the activity current, the function named by its action runs through the function bridge,
 * and a callback registered in enterStage reports how it went. Success posts the completion to the
 * lobby server, whose reply updates the chips and may reload the list; failure just drops the
 * current activity. m_currentActivity ties these steps together: while it is set, further taps are
 * refused, so each path has to clear it.
 */
#include "lobby/activity/ActivityController.h"

#include "data/KelManager.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/event/NotificationCenter.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ListView.h"
#include "framework/JsonUtil.h"
#include "framework/KelDirector.h"
#include "framework/KelNodeNeeds.h"
#include "framework/reader/KelReader.h"
#include "lobby/dialog/MessageController.h"
#include "lobby/shop/ItemList.h"

namespace kel {

KEL_REGISTER_CLASS(ActivityController)

namespace {
const KelNodeNeeds kNodes("ActivityController", "", {{"listView", NodeKind::ListView}});
const KelNodeNeeds kItemNodes("ActivityController", "layout/activity_item.kel",
                              {{"title", NodeKind::Label},
                               {"detail", NodeKind::Label},
                               {"visit", NodeKind::Button}});
}  // namespace

// Shown by onActivityClicked when a row is tapped while another activity is still current.
const char* const ActivityController::kBusyTip = "请等待其他活动完成.";

namespace {

// Compares the whole first word, not a prefix: "paysuccess 12" matches "paysuccess", while
// "paysuccessful" does not. An empty text matches none of the words used here.
bool firstWordIs(const std::string& text, const char* word) {
    std::vector<std::string> words = fn::Function::splitString(text, " ");
    return !words.empty() && words[0] == word;
}

// The text handed to the turntable scene, alive as long as the scene.
struct SceneText : engine::Ref {
    std::string text;
};

}  // namespace

// The list is requested first, then the callbacks that end an activity are registered. Those
// registered through m_functions capture this screen and are taken back in leaveStage.
void ActivityController::enterStage() {
    KelController::enterStage();
    engine::log("ActivityController");
    makeModal(getOwner(), m_modal);
    m_listView = kNodes.get<engine::ui::ListView>(m_reader, "listView", NodeKind::ListView);
    if (!m_listView) engine::log("ActivityController: the layout has no list view listView");
    ItemList::setUp(m_listView, engine::ui::ScrollView::Direction::VERTICAL);
    loadActivity(true);
    // One callback serves both payment and sharing. A payment also empties adTypes; any text that
    // reports neither success only frees the screen for the next tap.
    m_functions.add("weixin_callback", [this](std::string text) {
        if (firstWordIs(text, "weixinPaySuccess")) {
            KelManager::getInstance()->adTypes.clear();
            onActivityCallback();
        } else if (firstWordIs(text, "weixinShareSuccess")) {
            onActivityCallback();
        } else {
            endActivity();
        }
        return std::string();
    });
    // onActivityCallback has already cleared the current activity on success, so endActivity
    // matters for the other results, which would otherwise leave every row answering with the busy
    // tip.
    m_functions.add("iap_exit", [this](std::string text) {
        if (firstWordIs(text, "paysuccess")) onActivityCallback();
        endActivity();
        return std::string();
    });
    // The screen below (the lobby's main screen) had its own "innerbrowser"; it comes back when this screen
    // closes over a lobby that stays.
    engine::Node* root = getOwner();
    m_functions.replace(
        "innerbrowser",
        [root](std::string text) {
            engine::log("show browser %s %p", text.c_str(), static_cast<const void*>(text.c_str()));
            addTextDialog(root, "layout/browser.kel", text);
            return std::string();
        },
        root ? root->getParent() : nullptr);
    m_functions.add("videoad_callback", [this](std::string text) {
        if (firstWordIs(text, "videoPlaySuccess")) onActivityCallback();
        endActivity();
        return std::string();
    });
    // Not through m_functions: they are never removed. The wheel completes its activity itself, when it is
    // spun (TurntableController); "zhuanpan_callback" being there tells executeActivity not to complete it
    // at once, before the spin.
    fn::FunctionFactory::getInstance()->addFunction("zhuanpan", &ActivityController::showTurntable);
    fn::FunctionFactory::getInstance()->addFunction("zhuanpan_callback", [](std::string text) {
        engine::log("zhuanpan_callback %s", text.c_str());
        return std::string();
    });
    m_currentActivity = nullptr;
}

// The pending requests were started with this screen as their owner and their reply handlers
// capture it, so they are cancelled here; a late reply would otherwise work on a screen that has
// left the stage.
void ActivityController::leaveStage() {
    KelController::leaveStage();
    engine::NotificationCenter::getInstance()->postNotification("refreshData");
    engine::log("ActivityController::onExit");
    m_functions.release();
    KelDirector::getInstance()->cancelHttpRequest(this);
}

// The scene's user data is a bare pointer to the string inside the holder, so the holder has to
// belong to the same scene: setUserObject keeps it after the autorelease drops the first
// reference. Both are set before replaceScene because TurntableController reads the text on
// entering the stage. If the layout does not load as a scene, the running scene stays.
std::string ActivityController::showTurntable(std::string text) {
    engine::log("zhuanpan args == %s", text.c_str());
    auto* scene = dynamic_cast<engine::Scene*>(KelDirector::load(nullptr, "layout/turntable.kel", nullptr));
    if (!scene) return std::string();
    auto* holder = new SceneText();
    holder->text = text;
    holder->autorelease();
    scene->setUserObject(holder);
    scene->setUserData(&holder->text);
    engine::Director::getInstance()->replaceScene(scene);
    return std::string();
}

// With useCache true an already loaded list may be used, as on opening; a reload asked for by the
// server passes false, to see the changed state.
void ActivityController::loadActivity(bool useCache) {
    KelManager::getInstance()->onActivities(
        "/rest/GameService/activities", useCache, this,
        [this](std::vector<Activity*>& activities) { loadActivityResult(activities); });
}

// Builds the rows anew each time, so a reload replaces the old ones instead of adding to them.
// Each row keeps the Activity pointer for its button, so the records have to outlive the rows.
void ActivityController::loadActivityResult(std::vector<Activity*>& activities) {
    engine::log("loadActivityResult");
    if (!m_listView) return;
    const float width = float(int(m_listView->getContentSize().width));
    float height = 0;
    m_listView->removeAllItems();
    for (Activity* activity : activities) {
        ItemList::Item item = ItemList::read("layout/activity_item.kel", kItemNodes);
        if (!item.root || !activity) continue;
        ItemList::setText(item, "title", activity->title);
        ItemList::setText(item, "detail", activity->description);
        ItemList::onVisit(item, "visit", activity,
                          [this](void* a) { onActivityClicked(static_cast<Activity*>(a)); });
        // Done today: the row says so and takes no touch (the server would reward nothing more).
        if (activity->done)
            if (auto* visit = kItemNodes.get<engine::ui::Button>(item.reader, "visit", NodeKind::Button)) {
                visit->setTitleText("已完成");
                visit->setEnabled(false);
            }
        m_listView->pushBackCustomItem(item.root);
        // The running height is cut to whole points after every row, not once at the end: two rows
        // of 80.5 give 80, then 160.
        height = float(int(height + item.root->getContentSize().height));
    }
    m_listView->setInnerContainerSize(engine::Size(width, height));
}

void ActivityController::onActivityClicked(Activity* activity) {
    if (m_currentActivity) {
        MessageController::tip(getOwner(), kBusyTip);
        return;
    }
    if (!activity) return;
    engine::log("onActivityClicked %p ", static_cast<void*>(activity));
    // Set before anything is started, so that a second tap is refused even while the request below
    // is still waiting for its reply.
    m_currentActivity = activity;
    if (activity->actionType == "client") {
        executeActivity(activity->action, activity->actionArg);
        return;
    }
    // For other types the server decides what to run: its reply names the action and the argument.
    // A failed request frees the screen again.
    KelDirector::getInstance()->httpGetJson(
        "/rest/GameService/activity/" + std::to_string(activity->id),
        [this](int status, rapidjson::Document& doc) {
            if (status != 200) {
                endActivity();
                return;
            }
            if (doc.IsObject()) {
                auto it = doc.FindMember("score");
                if (it != doc.MemberEnd() && it->value.IsInt() && it->value.GetInt() != 0) {
                    // Here "score" is an amount to add: 300 on top of 1200 gives 1500. In the
                    // reply to the completion it is the new total and replaces the old one.
                    KelManager::getInstance()->getUser()->score += it->value.GetInt();
                    engine::NotificationCenter::getInstance()->postNotification("refreshData");
                }
            }
            executeActivity(JsonUtil::getString(&doc, "action"), JsonUtil::getString(&doc, "actionArg"));
        },
        this);
}

// Runs the action, then looks for a function called after it with "_callback" added. For "videoad"
// that is "videoad_callback", registered in enterStage, so the activity stays current until the
// callback reports. Without such a function nothing would ever report back, so the activity is
// completed at once.
void ActivityController::executeActivity(std::string action, std::string actionArg) {
    auto* bridge = fn::FunctionFactory::getInstance();
    if (action != "videoad" || !actionArg.empty())
        bridge->invoke(action, actionArg);
    else
        KelManager::getInstance()->showAd(3, "show video");
    const std::string name = action + "_callback";
    engine::log("check action %s %d", name.c_str(), bridge->containsFunction(name) ? 1 : 0);
    if (!bridge->containsFunction(name)) onActivityCallback();
}

// The id goes into the request's address right away, so the current activity can be cleared
// without waiting for the reply. A success reported twice therefore posts only once, and a report
// with no current activity does nothing.
void ActivityController::onActivityCallback() {
    engine::log(" onActivityCallback %p ", static_cast<void*>(m_currentActivity));
    if (m_currentActivity) {
        engine::Node* root = getOwner();
        KelDirector::getInstance()->httpPostGetJson(
            "/rest/GameService/activity/" + std::to_string(m_currentActivity->id), KelDirector::Params(),
            [this, root](int status, rapidjson::Document& doc) {
                if (status != 200) return;
                int64_t score = 0;
                if (doc.IsObject()) {
                    auto it = doc.FindMember("score");
                    // Keeps the low 32 bits and reads them as a signed number: 4294967301, which
                    // is 2^32 + 5, becomes 5.
                    if (it != doc.MemberEnd() && it->value.IsInt64())
                        score = int64_t(int32_t(uint32_t(uint64_t(it->value.GetInt64()) & 0xffffffffu)));
                }
                KelManager::getInstance()->getUser()->score = score;
                // The chips behind the screen show the reward at once.
                engine::NotificationCenter::getInstance()->postNotification("refreshData");
                const std::string message = JsonUtil::getString(&doc, "message");
                if (doc.IsObject()) {
                    auto reload = doc.FindMember("reload");
                    if (reload != doc.MemberEnd() && reload->value.IsBool() && reload->value.GetBool())
                        loadActivity(false);
                }
                if (!message.empty()) MessageController::tip(root, message);
            },
            this);
    }
    m_currentActivity = nullptr;
}

}  // namespace kel
