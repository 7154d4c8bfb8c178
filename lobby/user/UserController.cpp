/*
 * Runs the player's profile screen: one tab shows and edits personal data and account bindings,
 * the other pages through the score history. Entering looks up the layout's nodes, fills them from
 * the shared User in KelManager and connects the buttons; edits are posted to the server and reach
 * the shared User when it answers 200. The history is requested when its tab or a page button is
 * clicked, with pageOffset as the state between requests. Callbacks, the observer and requests are
 * registered under this controller, and leaveStage has to withdraw them because they use its
 * members.
 */
#include "lobby/user/UserController.h"

#include <algorithm>

#include "data/KelManager.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/event/NotificationCenter.h"
#include "engine/io/UserDefault.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/ListView.h"
#include "engine/ui/TextField.h"
#include "framework/JsonUtil.h"
#include "framework/KelDirector.h"
#include "framework/KelNodeNeeds.h"
#include "framework/bridge/FunctionFactory.h"
#include "framework/reader/KelReader.h"
#include "lobby/dialog/ConfirmController.h"
#include "lobby/dialog/MessageController.h"
#include "lobby/login/LoginCredentials.h"
#include "lobby/main/LobbyList.h"
#include "lobby/user/Logout.h"

namespace kel {

KEL_REGISTER_CLASS(UserController)

namespace {
const KelNodeNeeds kNodes("UserController", "",
                          {{"userInfoTab", NodeKind::Widget}, {"userFortuneTab", NodeKind::Widget},
                           {"userInfoNode", NodeKind::Node},  {"userFortuneNode", NodeKind::Node},
                           {"girl", NodeKind::Widget},        {"boy", NodeKind::Widget},
                           {"avatar", NodeKind::Sprite},      {"editname", NodeKind::TextField},
                           {"submit", NodeKind::Widget},      {"scoreLabel", NodeKind::Label},
                           {"levelLabel", NodeKind::Label},   {"winLabel", NodeKind::Label},
                           {"runLabel", NodeKind::Label},     {"userIDLabel", NodeKind::Label},
                           {"exit", NodeKind::Widget},        {"weixin", NodeKind::Widget},
                           {"phone", NodeKind::Widget},       {"loading", NodeKind::Node},
                           {"listView", NodeKind::ListView},  {"page", NodeKind::Label},
                           {"lastBtn", NodeKind::Widget},     {"nextBtn", NodeKind::Widget},
                           {"genderGirl", NodeKind::Node},    {"genderBoy", NodeKind::Node}});
// The rows of the score list.
const KelNodeNeeds kRowNodes("UserController", "layout/user_item.kel",
                             {{"name", NodeKind::Label},
                              {"value", NodeKind::Label},
                              {"time", NodeKind::Label},
                              {"color1", NodeKind::Node},
                              {"color2", NodeKind::Node}});
}  // namespace

namespace {
// The bind type in numeric form. postUserBindWeChat sends the same type as the text "8", so the
// two must change together.
constexpr int32_t kWeChat = 8;
constexpr int32_t kMobile = 9;

// Zero gives the boy portrait, any other value the girl portrait; the buttons of this screen send
// 0 or 1.
const char* genderPortrait(int32_t gender) {
    return gender != 0 ? "icon_user_girl.png" : "icon_user_boy.png";
}
// These two helpers accept null, so a layout lacking a node loses that piece of the display and
// the rest still works.
void setVisible(engine::Node* node, bool visible) {
    if (node) node->setVisible(visible);
}
void setText(engine::Label* label, const std::string& text) {
    if (label) label->setString(text);
}
}  // namespace

// Share of count in games as a percentage with two decimals: 3 of 8 gives "37.50％". No games, a
// count below 1 or a count above games gives "0.00％", which also keeps the division away from
// zero. The percent sign is the full-width character, so the format string needs no escape for it.
std::string UserController::rateText(int64_t count, int64_t games) {
    float rate = 0;
    if (games >= 1 && games >= count && count >= 1)
        rate = static_cast<float>(count) / static_cast<float>(games) * 100.0f;
    return engine::stringFormat("%.2f％", static_cast<double>(rate));
}

void UserController::enterStage() {
    KelController::enterStage();
    // The profile takes every touch, so the screen beneath is not pressed through it.
    makeModal(getOwner(), modal);
    // Without a reader no node can be looked up, so the rest of the set-up is skipped.
    if (!m_reader) return;
    KelManager* data = KelManager::getInstance();
    User* user = data->getUser();

    userInfoTab = kNodes.widget(m_reader, "userInfoTab");
    userFortuneTab = kNodes.widget(m_reader, "userFortuneTab");
    userInfoNode = kNodes.node(m_reader, "userInfoNode");
    userFortuneNode = kNodes.node(m_reader, "userFortuneNode");
    // The screen opens on the personal data; the score history is not requested until its tab is
    // clicked.
    selectTab(true);
    if (userInfoTab) userInfoTab->addClickEventListener([this](engine::Ref*) { selectTab(true); });
    if (userFortuneTab)
        userFortuneTab->addClickEventListener([this](engine::Ref*) {
            selectTab(false);
            // Asks again at each switch to this tab, for the page pageOffset still points at.
            loadUserScores();
        });

    showPortrait();

    setGenderMarks(user->gender);
    const std::pair<const char*, int32_t> genders[] = {{"girl", 1}, {"boy", 0}};
    // The listeners capture choice by value because the array is gone by the time a button is
    // clicked.
    for (const auto& choice : genders)
        if (engine::ui::Widget* button = kNodes.widget(m_reader, choice.first))
            button->addClickEventListener([this, choice](engine::Ref*) {
                // The mark moves at once, before the server answers, while the shared User keeps
                // the old gender until a 200. The portrait follows the choice just when the player
                // has no avatar of their own.
                setGenderMarks(choice.second);
                postUserGender(choice.second);
                if (KelManager::getInstance()->getUser()->avatar.empty())
                    showFrame(kNodes.sprite(m_reader, "avatar"), genderPortrait(choice.second));
            });

    auto* editname = kNodes.get<engine::ui::TextField>(m_reader, "editname", NodeKind::TextField);
    if (editname) {
        editname->setPlaceHolder("昵称");
        editname->setFontName("Courier");
        editname->setFontSize(22);
        editname->setString(user->realName);
        // Focusing the field clears the shown name, so typing starts from an empty text. The
        // listener belongs to the field it captures.
        editname->addEventListener([editname](engine::Ref*, engine::ui::TextField::EventType type) {
            if (type == engine::ui::TextField::EventType::ATTACH_WITH_IME) editname->setString("");
        });
    }
    submit = kNodes.widget(m_reader, "submit");
    if (submit)
        submit->addClickEventListener([this, editname](engine::Ref*) {
            std::string text = editname ? editname->getString() : "";
            engine::log("submit %s", text.c_str());
            postUserRealName(text);
        });

    setText(kNodes.label(m_reader, "scoreLabel"), std::to_string(static_cast<int32_t>(user->score)));
    setText(kNodes.label(m_reader, "levelLabel"), user->levelName);
    engine::log("total==%d win==%d run==%d", static_cast<int>(user->count3), static_cast<int>(user->count1),
                static_cast<int>(user->count2));
    // count3 is the number of games and divides both rates; count1 is the wins and count2 the
    // runs, as the log line above labels them.
    setText(kNodes.label(m_reader, "winLabel"), rateText(user->count1, user->count3));
    setText(kNodes.label(m_reader, "runLabel"), rateText(user->count2, user->count3));
    setText(kNodes.label(m_reader, "userIDLabel"), std::to_string(user->id));

    if (engine::ui::Widget* exit = kNodes.widget(m_reader, "exit"))
        exit->addClickEventListener([this](engine::Ref*) {
            // Users of type 10 must confirm first; others are logged out on the first click.
            if (KelManager::getInstance()->getUser()->type != 10) {
                postLogout();
                return;
            }
            engine::Node* root = addTextDialog(getOwner(), "layout/confirm.kel", "确定注销？");
            // The dialog's buttons are reached through the controller component on its root. If
            // the dialog or the component is missing, nothing happens and the player stays logged
            // in.
            auto* confirm =
                root ? dynamic_cast<ConfirmController*>(root->getComponent("ConfirmController")) : nullptr;
            if (!confirm) return;
            confirm->m_okCallback = [this](engine::Ref*) { postLogout(); };
            // Both answers resume the director: cancelling does it here, confirming does it inside
            // postLogout.
            confirm->m_cancelCallback = [](engine::Ref*) { engine::Director::getInstance()->resume(); };
        });

    // The bridge answers in text, so the installed flag is a comparison with "true". It decides
    // below whether the bind button is shown at all.
    auto* bridge = fn::FunctionFactory::getInstance();
    weixinInstalled = bridge->invoke("weixin", "checkInstalled") == "true";
    bridge->addFunction(
        "weixin_callback",
        [this](std::string text) {
            // The message is split at spaces: "weixinLoginSuccess abc" posts abc as the token. A
            // different first word or a missing second one is ignored. The empty string returned
            // is the callback's answer to the bridge.
            std::vector<std::string> words = fn::Function::splitString(text, " ");
            if (words.size() >= 2 && words[0] == "weixinLoginSuccess") postUserBindWeChat(words[1]);
            return std::string();
        },
        this);
    weixin = kNodes.widget(m_reader, "weixin");
    if (weixin) {
        weixin->setVisible(weixinInstalled);
        weixin->addClickEventListener([](engine::Ref*) {
            // The binding is checked at the click, not here at set-up, because the list of
            // bindings may arrive later or change while the screen is open.
            if (!KelManager::getInstance()->isBind(kWeChat))
                fn::FunctionFactory::getInstance()->invoke("weixin", "login bind");
        });
    }
    phone = kNodes.widget(m_reader, "phone");
    if (phone) {
        phone->setVisible(true);
        phone->addClickEventListener([this](engine::Ref*) {
            if (!KelManager::getInstance()->isBind(kMobile))
                addTextDialog(getOwner(), "layout/login_phone.kel", "BIND");
        });
    }
    // Lets a "refreshUserBinds" notification update the two bind buttons, besides the direct calls
    // made after this screen's own requests.
    engine::NotificationCenter::getInstance()->addObserver(this, &UserController::refreshUserBindBtns,
                                                           "refreshUserBinds");
    loadUserBinds();

    loading = kNodes.node(m_reader, "loading");
    listView = kNodes.get<engine::ui::ListView>(m_reader, "listView", NodeKind::ListView);
    setUpVerticalList(listView);
    page = kNodes.label(m_reader, "page");
    lastBtn = kNodes.widget(m_reader, "lastBtn");
    nextBtn = kNodes.widget(m_reader, "nextBtn");
    // Paging stays hidden until a reply with results tells which directions exist.
    setVisible(lastBtn, false);
    setVisible(nextBtn, false);
    if (lastBtn)
        lastBtn->addClickEventListener([this](engine::Ref*) {
            // Steps back one page and stops at 0, so a negative offset is never sent.
            pageOffset -= pageSize;
            if (pageOffset <= 0) pageOffset = 0;
            engine::log("last pageOffset %d", pageOffset);
            loadUserScores();
        });
    if (nextBtn)
        nextBtn->addClickEventListener([this](engine::Ref*) {
            // Steps forward one page, capped at the total of the last reply that had results.
            pageOffset += pageSize;
            if (pageOffset >= total) pageOffset = total;
            engine::log("next pageOffset %d", pageOffset);
            loadUserScores();
        });
}

// The tab being shown is disabled, which marks it as current and keeps it from being clicked
// again; the other one stays enabled. The two content nodes are switched opposite to each other.
void UserController::selectTab(bool info) {
    if (userInfoTab) userInfoTab->setEnabled(!info);
    if (userFortuneTab) userFortuneTab->setEnabled(info);
    setVisible(userInfoNode, info);
    setVisible(userFortuneNode, !info);
}

void UserController::showPortrait() {
    engine::Sprite* avatar = kNodes.sprite(m_reader, "avatar");
    if (!avatar) return;
    const User* user = KelManager::getInstance()->getUser();
    const std::string& path = user->avatar;
    engine::log("avatarPath == %s", path.c_str());
    if (path.rfind("http://", 0) == 0 || (!path.empty() && path[0] == '/'))
        KelDirector::getInstance()->downloadSprite(path, avatar, engine::Size(100, 100), this);
    else if (!path.empty())
        showFrame(avatar, path);
    scaleToPoints(avatar, engine::Size(100, 100));
    if (path.empty()) showFrame(avatar, genderPortrait(user->gender));
}

// One of the two marks is visible at a time: 1 shows the girl's, any other value the boy's.
void UserController::setGenderMarks(int32_t gender) {
    setVisible(kNodes.node(m_reader, "genderGirl"), gender == 1);
    setVisible(kNodes.node(m_reader, "genderBoy"), gender != 1);
}

// The argument is unused; it is there so that the method fits the notification observer, and
// direct callers pass nullptr. A bound account disables its button, and one no longer bound
// enables it again.
void UserController::refreshUserBindBtns(engine::Ref*) {
    KelManager* data = KelManager::getInstance();
    if (weixin) weixin->setEnabled(!data->isBind(kWeChat));
    if (phone) phone->setEnabled(!data->isBind(kMobile));
}

void UserController::loadUserBinds() {
    KelDirector::getInstance()->httpGetJson(
        "/rest/UserService/binders", {},
        [this](int code, rapidjson::Document& document) {
            engine::log("status == %d", code);
            // On failure the known bindings and the buttons stay as they were.
            if (code != 200) return;
            KelManager::getInstance()->readUserBind(document);
            refreshUserBindBtns(nullptr);
        },
        this);
}

void UserController::postUserBindWeChat(const std::string& code) {
    KelDirector::getInstance()->httpPostGetJson(
        "/rest/UserService/binder", {{"type", "8"}, {"token", code}},
        [this](int status, rapidjson::Document&) {
            engine::log("result %d", status);
            KelManager* data = KelManager::getInstance();
            if (status == 200) {
                // The local list is brought up to date without asking the server again, and the
                // check avoids a duplicate entry. This must come before the refresh, which reads
                // the list through isBind.
                if (!data->isBind(kWeChat)) data->userBinds.push_back(kWeChat);
                refreshUserBindBtns(nullptr);
                MessageController::tip(getOwner(), "恭喜！绑定微信成功");
            } else if (status == 426) {
                MessageController::tip(getOwner(), "抱歉！其他用户已经绑定该微信");
            } else {
                MessageController::tip(getOwner(), "抱歉！绑定微信失败");
            }
        },
        this);
}

// The reply stores the value captured here, so quick changes write the gender each request
// carried, not the one marked at that moment. Any answer but 200 leaves the shared User unchanged
// and shows no message.
void UserController::postUserGender(int32_t gender) {
    KelDirector::getInstance()->httpPostGetJson(
        "/rest/UserService/user/gender", {{"gender", std::to_string(gender)}},
        [gender](int code, rapidjson::Document&) {
            engine::log("result %d", code);
            if (code == 200) KelManager::getInstance()->getUser()->gender = gender;
        },
        this);
}

void UserController::postUserRealName(const std::string& name) {
    // Submit stays disabled while the name is on its way, so two renames cannot overlap from this
    // button. The reply enables it again after success and failure alike.
    if (submit) submit->setEnabled(false);
    KelDirector::getInstance()->httpPostGetJson(
        "/rest/UserService/user/realName", {{"realName", name}},
        [this, name](int code, rapidjson::Document&) {
            engine::log("result %d", code);
            if (code == 200) {
                KelManager::getInstance()->getUser()->realName = name;
                MessageController::tip(getOwner(), "恭喜！昵称修改成功");
            } else {
                MessageController::tip(getOwner(), "抱歉！昵称修改失败");
            }
            if (submit) submit->setEnabled(true);
        },
        this);
}

void UserController::postLogout() {
    // The guest stays saved: the next guest login returns to the same account and what it bought. Forgetting
    // it is a separate, confirmed choice on the login screen.
    engine::Director::getInstance()->resume();
    // The kel:: prefix selects the free function; without it the method would call itself without
    // end. That request is not tied to this controller, so cancelHttpRequest in leaveStage does
    // not stop it.
    kel::postLogout();
}

void UserController::loadUserScores() {
    engine::log("loadUserScores");
    // The loading node is visible from here until a reply is handled, whatever its status. A
    // failed request leaves the rows already listed.
    setVisible(loading, true);
    KelDirector::getInstance()->httpGetJson(
        "/rest/GameService/scores",
        {{"pageOffset", std::to_string(pageOffset)}, {"pageSize", std::to_string(pageSize)}},
        scoreReplies.newest("score history",
                            [this](int code, rapidjson::Document& document) {
                                engine::log("status == %d", code);
                                if (code == 200) loadUserScoresResult(document);
                                setVisible(loading, false);
                            }),
        this);
}

void UserController::loadUserScoresResult(rapidjson::Document& document) {
    engine::log("loadUserScoresResult");
    if (!listView) return;
    const rapidjson::Value& results = JsonUtil::getValue(&document, "results");
    // A missing, wrongly typed or empty "results" ends here, before anything is changed: rows,
    // page label, page buttons and total keep their last state.
    if (!results.IsArray() || results.Empty()) return;
    int32_t count = JsonUtil::getInt(document, "count");
    const rapidjson::Value& totalValue = JsonUtil::getValue(&document, "total");
    // The total counts as 0 unless the reply carries it as an integer; nextBtn's handler uses it
    // as its upper limit.
    total = document.IsObject() && totalValue.IsInt() ? totalValue.GetInt() : 0;

    // Pages are shown from 1 by integer division: with a pageSize of 10, offset 20 and total 45
    // give page 3 of 5.
    std::string label =
        engine::stringFormat("第%d页／共%d页", pageOffset / pageSize + 1, total / pageSize + 1);
    setText(page, label);
    engine::log("page %s", label.c_str());
    // Back is offered from the second page on. Forward needs a total beyond the offset and a full
    // page in this reply: with a pageSize of 10 and a total of 45, offset 20 with 10 rows shows
    // it, offset 40 with 5 rows hides it.
    setVisible(lastBtn, pageOffset / pageSize > 0);
    setVisible(nextBtn, total > pageOffset && count >= pageSize);

    listView->removeAllItems();
    float height = 0;
    for (const rapidjson::Value& element : results.GetArray()) {
        std::string time = JsonUtil::getString(element, "time");
        std::string name = JsonUtil::getString(element, "name");
        int value = JsonUtil::getInt(element, "value");
        // A new reader is made for each row, so the name lookups below find the nodes of this row
        // and not those of an earlier one.
        KelReader* reader = KelReader::create();
        auto* row = dynamic_cast<engine::Node*>(reader->read(nullptr, "layout/user_item.kel"));
        if (!row) continue;
        engine::Label* nameLabel = kRowNodes.label(reader, "name");
        engine::Label* valueLabel = kRowNodes.label(reader, "value");
        setText(kRowNodes.label(reader, "time"), time);
        setText(nameLabel, name);
        setText(valueLabel, std::to_string(value));
        // color1 and color2 serve as colour samples in the row layout: zero and gains take the
        // colour of the first, losses that of the second, for both the name and the value.
        if (engine::Node* colour = kRowNodes.node(reader, value >= 0 ? "color1" : "color2")) {
            if (nameLabel) nameLabel->setColor(colour->getColor());
            if (valueLabel) valueLabel->setColor(colour->getColor());
        }
        listView->pushBackCustomItem(row);
        // The row's vertical scale is included, so a row 50 high at scale 0.8 adds 40. The sum
        // sets the height of the list once all rows are in.
        height += row->getContentSize().height * row->getScaleY();
    }
    setListHeight(listView, height);
}

// Undoes the registrations of enterStage. The observer, the bridge callback and the pending
// requests are all keyed by this and lead back into it, so a new registration under this needs its
// removal here. "refreshData" is posted so that its observers can pick up what was changed on this
// screen.
void UserController::leaveStage() {
    KelController::leaveStage();
    engine::NotificationCenter::getInstance()->postNotification("refreshData");
    engine::NotificationCenter::getInstance()->removeAllObservers(this);
    fn::FunctionFactory::getInstance()->removeFunction("weixin_callback", this);
    KelDirector::getInstance()->cancelHttpRequest(this);
}

}  // namespace kel
