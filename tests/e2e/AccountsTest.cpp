// Accounts one after the other in one process, through the real login, lobby and table screens against the
// real development server: the second account sees nothing of the first, and leaving a table shows the
// server's chips on the zone list at once.
#include <map>
#include <optional>

#include "ClientServerFixture.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioEngine.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "engine/platform/CredentialStore.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ListView.h"
#include "engine/ui/TextField.h"
#include "framework/JsonUtil.h"
#include "support/SceneQuery.h"

using kel::KelManager;

namespace {

// Drives the client's screens by node name, with taps and typed text, and compares what they show
// with the data manager and the server's replies. Each test starts a server, an empty settings
// file and this in-memory credential store, so no login is left over from an earlier test. The
// helpers pump the main loop until a screen has arrived, because replies and scene changes only
// come through while it runs. One test logs in as dev1, logs out and searches a new guest's
// screens for traces of dev1; the other changes a guest's chips during a table visit and checks
// the zone list afterwards.
struct MemoryStore : engine::CredentialStore {
    std::map<std::string, std::string> values;
    std::optional<std::string> read(const std::string& key) override {
        auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    bool write(const std::string& key, const std::string& value) override {
        values[key] = value;
        return true;
    }
    bool remove(const std::string& key) override { return values.erase(key) > 0; }
    const char* backendName() const override { return "memory"; }
};

class Accounts : public e2e::ClientServerFixture {
  protected:
    void SetUp() override {
        // The base goes first: it resets the director, sets a 960x640 view that is replaced below,
        // and fills m_name, which the settings path needs.
        ClientServerFixture::SetUp();
        auto* director = engine::Director::getInstance();
        director->setView(new engine::View(engine::Size(1024, 768)));
        director->getView()->setDesignResolutionSize(1024, 768, engine::ResolutionPolicy::SHOW_ALL);
        auto* files = engine::FileUtils::getInstance();
        files->setResourceRoot(KEL_RESOURCE_DIR);
        files->setSearchPaths({"game_resources", "main_resources"});
        engine::AudioEngine::setBackend(std::make_unique<engine::NullAudioBackend>());
        // Settings of their own: a fresh install for each test.
        m_settings = e2e::processDir() + m_name + ".settings.sqlite";
        // The name is the same when a test is repeated in this process, so a file left behind
        // would bring old settings back.
        std::remove(m_settings.c_str());
        engine::UserDefault::setStorePath(m_settings);
        engine::CredentialStore::setInstance(std::make_unique<MemoryStore>());
        startServer();
    }
    void TearDown() override {
        engine::CredentialStore::setInstance(nullptr);
        ClientServerFixture::TearDown();
        // The settings store is pointed away from the file before the file is deleted.
        engine::UserDefault::setStorePath("");
        std::remove(m_settings.c_str());
    }

    static engine::Scene* running() { return engine::Director::getInstance()->getRunningScene(); }
    static engine::Node* find(const std::string& name) { return test::findNamed(running(), name); }
    static engine::Node* find(engine::Node* root, const std::string& name) {
        return test::findNamed(root, name);
    }
    static void tap(engine::Node* node) {
        // A failed ASSERT returns from this helper only, so a missing node fails the test without
        // a null being tapped, and the caller carries on.
        ASSERT_NE(node, nullptr);
        test::tapCentre(node);
    }
    static void tap(const std::string& name) { tap(find(name)); }
    static std::string text(const std::string& name) {
        auto* label = dynamic_cast<engine::Label*>(find(name));
        // The placeholder makes a failed comparison name the label that was not found.
        return label ? label->getString() : "<no label " + name + ">";
    }
    static bool enabled(const std::string& name) {
        auto* w = dynamic_cast<engine::ui::Widget*>(find(name));
        // A node that is missing or is not a widget also reads as not enabled.
        return w && w->isEnabled();
    }
    // The lobby home on the stage with its data shown; the day's notices and gift closed.
    static bool mainShown() {
        // waitLayer has to exist and be hidden: a missing one means the screen is not built yet, a
        // visible one that it is still waiting. False is returned if this state does not come in
        // time.
        if (!test::pumpUntil([] {
                engine::Node* wait = find("waitLayer");
                return find("mainScene") && find("bottomBar") && wait && !wait->isVisible() &&
                       !find("loginScene");
            }))
            return false;
        // Dialogs may open a little after the data is in, so they get time to appear before being
        // removed. The lookup is repeated after each removal, which also clears several dialogs of
        // one name.
        test::pumpFor(std::chrono::milliseconds(200));
        for (const char* dialog : {"noticeDialog", "messageDialog", "dailyGiftDialog"})
            while (engine::Node* d = find(dialog))
                d->removeFromParent();
        return true;
    }
    static void showLogin() {
        kel::KelDirector::getInstance()->runScene("layout/login.kel");
        test::runFrames(2);
    }
    void logInAs(const std::string& name, const std::string& password) {
        tap("nameBtn");
        // The tap's result is on the stage only after a frame, so the fields are looked up after
        // it.
        test::runFrames(1);
        auto* user = dynamic_cast<engine::ui::TextField*>(find("username"));
        auto* pass = dynamic_cast<engine::ui::TextField*>(find("password"));
        ASSERT_TRUE(user && pass);
        user->setString(name);
        pass->setString(password);
        // The button is searched for inside the dialog, so another node named login elsewhere in
        // the scene cannot be hit.
        tap(find(find("loginAccountDialog"), "login"));
        ASSERT_TRUE(mainShown());
    }
    void logOut() {
        tap("exitButton");
        tap("ok");
        // Waiting for the new scene and for the old one to be gone keeps later lookups from
        // finding nodes of the screen being left.
        ASSERT_TRUE(test::pumpUntil([] { return find("loginScene") && !find("mainScene"); }));
        test::runFrames(40);
    }
    // The profile over the main screen, its bindings answered.
    engine::Node* openProfile() {
        tap("profileBtn");
        test::runFrames(1);
        EXPECT_TRUE(test::pumpUntil([&] { return logged("status == 200"); }));
        test::pumpFor(std::chrono::milliseconds(100));
        return find("userDialog");
    }
    // Every text the running scene shows, outside the rank list (where any player may be listed).
    static void texts(engine::Node* node, std::vector<std::string>& out) {
        // Returning here leaves out the whole subtree of rankList. Visibility is not checked, so
        // texts of hidden nodes are collected too.
        if (!node || node->getName() == "rankList") return;
        if (auto* label = dynamic_cast<engine::Label*>(node)) out.push_back(label->getString());
        if (auto* field = dynamic_cast<engine::ui::TextField*>(node)) out.push_back(field->getString());
        for (engine::Node* child : node->getChildren())
            texts(child, out);
    }
    // The shown texts that hold one of `names` or equal one of `figures`.
    static std::vector<std::string> textsOf(const std::vector<std::string>& names,
                                            const std::vector<std::string>& figures) {
        // Names match as substrings because a label may wrap them in other words. Figures must
        // equal the whole text: an id of 12 would otherwise be found in a score of 1200. Empty
        // names are passed over, since an empty string is found in every text.
        std::vector<std::string> all, hits;
        texts(running(), all);
        for (const std::string& t : all) {
            bool hit = false;
            for (const std::string& n : names)
                hit = hit || (!n.empty() && t.find(n) != std::string::npos);
            for (const std::string& f : figures)
                hit = hit || t == f;
            if (hit) hits.push_back(t);
        }
        return hits;
    }
    // A label of the bottom bar.
    static std::string barText(const std::string& name) {
        auto* label = dynamic_cast<engine::Label*>(find(find("bottomBar"), name));
        return label ? label->getString() : "<no label " + name + ">";
    }

    std::string m_settings;
};

}  // namespace

TEST_F(Accounts, ASecondAccountAfterALogoutSeesNothingOfTheFirst) {
    showLogin();
    logInAs("dev1", m_config.devPassword);
    // A copy, not a pointer: the values are compared after another account has taken this one's
    // place in the data manager.
    const kel::User first = *KelManager::getInstance()->getUser();
    ASSERT_EQ(first.realName, "开发一号");
    EXPECT_EQ(barText("nicknameLabel"), "开发一号");
    EXPECT_EQ(KelManager::getInstance()->gameDataUser(), first.id);
    engine::Node* profile = openProfile();
    ASSERT_NE(profile, nullptr);
    EXPECT_FALSE(enabled("phone")) << "dev1 has a bound mobile number";
    EXPECT_EQ(text("userIDLabel"), std::to_string(first.id));
    // The profile lies over the main screen, so it is removed before the exit button is tapped.
    profile->removeFromParent();
    test::runFrames(1);
    logOut();

    // A new guest in the same process and on the same day.
    tap("guestBtn");
    ASSERT_TRUE(mainShown());
    const kel::User* second = KelManager::getInstance()->getUser();
    // The checks below mean something only if the guest really is another account.
    ASSERT_NE(second->id, first.id);
    EXPECT_EQ(KelManager::getInstance()->gameDataUser(), second->id) << "the day's data asked again";
    const std::vector<std::string> names = {first.realName, first.name};
    // The score takes the same int32_t form as the scoreLabel check below. The guest's chips must
    // differ from dev1's, or the guest's own label would count as a hit.
    const std::vector<std::string> figures = {std::to_string(first.id),
                                              std::to_string(static_cast<int32_t>(first.score))};
    // Comparing with an empty list, not just its size, makes a failure print the texts that were
    // found.
    EXPECT_EQ(textsOf(names, figures), std::vector<std::string>{}) << "main screen";
    EXPECT_EQ(barText("nicknameLabel"), second->realName);
    EXPECT_EQ(barText("scoreLabel"), std::to_string(static_cast<int32_t>(second->score)));

    ASSERT_NE(openProfile(), nullptr);
    EXPECT_EQ(textsOf(names, figures), std::vector<std::string>{}) << "profile";
    EXPECT_TRUE(enabled("phone")) << "绑定手机 works for the new guest";
    EXPECT_EQ(text("userIDLabel"), std::to_string(second->id));
    find("userDialog")->removeFromParent();
    test::runFrames(1);

    tap("zoneType1");
    ASSERT_TRUE(test::pumpUntil([] { return find("zoneScene") && !find("mainScene"); }));
    test::pumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(textsOf(names, figures), std::vector<std::string>{}) << "zone list";
    EXPECT_EQ(barText("nicknameLabel"), second->realName);
}

TEST_F(Accounts, LeavingATableShowsTheServersChipsOnTheZoneList) {
    showLogin();
    tap("guestBtn");
    ASSERT_TRUE(mainShown());
    tap("zoneType1");
    ASSERT_TRUE(test::pumpUntil([] { return find("zoneScene") && !find("mainScene"); }));
    auto* zones = dynamic_cast<engine::ui::ListView*>(find("listView"));
    ASSERT_TRUE(zones && !zones->getItems().empty());
    tap(find(zones->getItems().at(0), "cellBtn"));
    ASSERT_TRUE(test::pumpUntil([] { return find("menu") && !find("zoneScene"); }));
    test::pumpFor(std::chrono::milliseconds(300));

    // The chips change on the server while the player is at the table (here: the day's gift).
    e2e::Reply gift = post("/rest/GameService/daygift");
    ASSERT_EQ(gift.code, 200);
    const int64_t chips = kel::JsonUtil::getInt64(&gift.doc, "score");

    tap("menu");
    test::runFrames(1);
    tap("back");
    ASSERT_TRUE(test::pumpUntil([] { return find("zoneScene") && !find("menu"); }));
    // The zone list can be on the stage before the new figure arrives, so the label is polled
    // instead of being read once. On a timeout the message reads it again and shows its latest
    // text.
    ASSERT_TRUE(test::pumpUntil([&] { return barText("scoreLabel") == std::to_string(chips); }))
        << "shown: " << barText("scoreLabel") << ", the server's: " << chips;
}
