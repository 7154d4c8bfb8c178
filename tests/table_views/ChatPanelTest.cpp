/*
 * Opens the chat panel on a test stage, taps its tabs, its rows and points outside them, and
 * checks which message reaches the pick callback and when the panel goes. A row's button tag is
 * the number sent: phrases go out as type 0 with the tag itself, emoticons as type 1 with the tag
 * negated. Closing takes two steps, hidden at once and removed a moment later, so the tests look
 * on both sides of that delay. The user id and the phrases live in KelManager and are set before
 * the panel opens.
 */
#include <sys/stat.h>

#include <fstream>

#include "data/KelManager.h"
#include "engine/scene/GifSprite.h"
#include "engine/scene/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/ListView.h"
#include "table/ChatController.h"
#include "tests/table_views/TableViewsSupport.h"

using engine::Node;
using engine::Vec2;
using table::ChatController;
using table::ChatMessage;

namespace {

class ChatPanelTest : public TableViewTest {
  protected:
    void SetUp() override {
        TableViewTest::SetUp();
        // This id comes back as the sender of a picked message.
        kel::KelManager::getInstance()->getUser()->id = 4711;
        ChatController::fillQuickPhrases();
        open();
    }
    // Apart from SetUp so that a test can open a second panel after changing the search paths. It
    // also renews panel, chat and list, which would otherwise still point into the old one.
    void open() {
        chat = load<ChatController>("layout/chat.kel", &panel);
        ASSERT_NE(chat, nullptr);
        ChatController::Chat(panel, [this](ChatMessage* m) {
            // The message is copied, so the checks after the tap don't depend on how long the
            // pointer stays valid.
            picks.push_back(*m);
            panelVisibleAtPick = panel->isVisible();
        });
        list = dynamic_cast<engine::ui::ListView*>(find(panel, "listView"));
        ASSERT_NE(list, nullptr);
    }
    // This is the list's own container, and a tab switch changes what it holds, so ask again after
    // a switch instead of keeping a row.
    const std::vector<Node*>& rows() { return list->getItems(); }
    // The row's hit button of tag `tag`.
    static Node* button(Node* row, int tag) {
        // Type and tag must both match, as a row has other children too, such as the label tagged
        // 123. A cell without a button gives null.
        for (Node* c : row->getChildren())
            if (dynamic_cast<engine::ui::Button*>(c) && c->getTag() == tag) return c;
        return nullptr;
    }
    // On stage means still in the tree: a panel that is hidden but not yet removed counts.
    bool panelOnStage() { return find(scene, "chatPanel") != nullptr; }

    Node* panel = nullptr;
    ChatController* chat = nullptr;
    engine::ui::ListView* list = nullptr;
    std::vector<ChatMessage> picks;
    // Starts as true so that a test expecting false also fails when the callback didn't run.
    bool panelVisibleAtPick = true;
};

}  // namespace

TEST(ChatPhrases, TwentyThreeInWireOrder) {
    ChatController::fillQuickPhrases();
    // The second call must leave 23 phrases, not 46: filling replaces the list.
    ChatController::fillQuickPhrases();
    const auto& list = kel::KelManager::getInstance()->quickPhrases;
    ASSERT_EQ(list.size(), 23u);
    EXPECT_EQ(list[0], "hi,大家好，很高兴见到各位");
    EXPECT_EQ(list[2], "我加注了，有胆子跟注么");
    EXPECT_EQ(list[21], "再见了，我会想念大家的");
    // The last phrase repeats an earlier one and has to stay, since a phrase is sent by its place
    // in the list and not by its text.
    EXPECT_EQ(list[22], list[18]);
    EXPECT_EQ(ChatController::emoticonFile(4), "exp/exp4.gif");
}

TEST_F(ChatPanelTest, OpensOnThePhraseTabWithOneRowPerPhrase) {
    for (const char* name :
         {"listView", "chatBg", "chatSoundTab", "chatExpTab", "chatSoundPointer", "chatExpPointer"})
        EXPECT_NE(find(panel, name), nullptr) << name;
    EXPECT_EQ(chat->getActiveTab(), 0);
    EXPECT_TRUE(find(panel, "chatSoundPointer")->isVisible());
    EXPECT_FALSE(find(panel, "chatExpPointer")->isVisible());
    ASSERT_EQ(rows().size(), 23u);
    const float w = list->getContentSize().width;
    // 23 rows of 80 make an inner height of 1840.
    EXPECT_EQ(list->getInnerContainerSize(), engine::Size(320, 23 * 80));
    for (size_t r = 0; r < rows().size(); ++r) {
        Node* row = rows()[r];
        EXPECT_EQ(row->getContentSize(), engine::Size(w, 80));
        auto* label = dynamic_cast<engine::Label*>(row->getChildByTag(123));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getString(), kel::KelManager::getInstance()->quickPhrases[r]);
        EXPECT_EQ(label->getPosition(), Vec2(5, 40));
        // Tags start at 1, so row 0 carries 1 and row 22 carries 23.
        Node* hit = button(row, int(r) + 1);
        ASSERT_NE(hit, nullptr) << r;
        // The button is fully transparent and stretched over the row's width, so the label shows
        // through while the whole width takes the tap.
        EXPECT_EQ(hit->getOpacity(), 0);
        EXPECT_EQ(hit->getPosition(), Vec2(w / 2, 40));
        EXPECT_FLOAT_EQ(hit->getContentSize().width * hit->getScaleX(), w);
    }
}

TEST_F(ChatPanelTest, PickingTheThirdPhraseSendsItAndClosesThePanel) {
    tap(button(rows()[2], 3));
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].type, 0);
    EXPECT_EQ(picks[0].content, 3);
    EXPECT_EQ(picks[0].from, 4711);
    EXPECT_EQ(picks[0].to, -1);
    // The panel was already hidden when the callback ran, though it is still in the tree just
    // below.
    EXPECT_FALSE(panelVisibleAtPick);
    EXPECT_TRUE(logged("content index 3"));
    EXPECT_TRUE(panelOnStage());
    // Three frames are 0.05 s and the panel is still there. After 0.15 s it is gone, so the
    // delayed removal must fall in between.
    frames(3);
    EXPECT_TRUE(panelOnStage());
    seconds(0.1f);
    EXPECT_FALSE(panelOnStage());
}

TEST_F(ChatPanelTest, EmoticonTabShowsThreeRowsOfTwoAndSendsNegatedNumbers) {
    tap(find(panel, "chatExpTab"));
    EXPECT_EQ(chat->getActiveTab(), 1);
    EXPECT_FALSE(find(panel, "chatSoundPointer")->isVisible());
    EXPECT_TRUE(find(panel, "chatExpPointer")->isVisible());
    const float w = list->getContentSize().width;
    ASSERT_EQ(rows().size(), 3u);
    // Each row is half the list width high, which makes its two cells square.
    EXPECT_EQ(list->getInnerContainerSize(), engine::Size(320, 3 * w * 0.5f));
    for (size_t r = 0; r < 3; ++r) {
        std::vector<engine::GifSprite*> gifs;
        for (Node* c : rows()[r]->getChildren())
            if (auto* g = dynamic_cast<engine::GifSprite*>(c)) gifs.push_back(g);
        ASSERT_EQ(gifs.size(), 2u);
        // 0.75 w is the middle of the right-hand cell, and a picture 0.4 w wide leaves a margin in
        // a cell of 0.5 w.
        EXPECT_EQ(gifs[1]->getPosition(), Vec2(w * 0.75f, 0));
        EXPECT_EQ(gifs[0]->getLocalZOrder(), 1000);
        EXPECT_FLOAT_EQ(gifs[0]->getContentSize().width * gifs[0]->getScaleX(), 0.4f * w);
        // Row r holds the numbers 2r + 1 and 2r + 2, so the middle row has 3 and 4.
        EXPECT_NE(button(rows()[r], int(2 * r + 1)), nullptr);
        EXPECT_NE(button(rows()[r], int(2 * r + 2)), nullptr);
    }
    EXPECT_TRUE(logged("gif path " + engine::FileUtils::getInstance()->fullPathForFilename("exp/exp6.gif")));

    tap(button(rows()[1], 4));  // the second emoticon of the second row
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].type, 1);
    EXPECT_EQ(picks[0].content, -4);
    EXPECT_TRUE(logged("content index -4"));
}

TEST_F(ChatPanelTest, TabsSwitchBackAndForth) {
    tap(find(panel, "chatExpTab"));
    tap(find(panel, "chatSoundTab"));
    EXPECT_EQ(chat->getActiveTab(), 0);
    EXPECT_TRUE(find(panel, "chatSoundPointer")->isVisible());
    EXPECT_EQ(rows().size(), 23u);
    // Tag 1 exists on both tabs. Type 0 and content 1, not -1, show that the tap was read by the
    // tab now open.
    tap(button(rows()[0], 1));
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].type, 0);
    EXPECT_EQ(picks[0].content, 1);
}

TEST_F(ChatPanelTest, TouchOutsideThePanelClosesItWithoutAPick) {
    tapAt(Vec2(800, 600));
    EXPECT_TRUE(panelOnStage());
    seconds(0.15f);
    EXPECT_FALSE(panelOnStage());
    EXPECT_TRUE(picks.empty());
}

TEST_F(ChatPanelTest, TouchOnThePanelOutsideTheRowsKeepsItOpen) {
    Node* bg = find(panel, "chatBg");
    // The point is given in the background's own space and converted, so the tap follows the panel
    // if the layout moves it.
    tapAt(bg->convertToWorldSpace(Vec2(180, 8)));  // the bottom border
    // Longer than the 0.15 s after which a closing panel is gone.
    seconds(0.2f);
    EXPECT_TRUE(panelOnStage());
    EXPECT_TRUE(picks.empty());
}

TEST_F(ChatPanelTest, PickCallbackMayRemoveThePanelAtOnce) {
    // Calling Chat again on the same panel replaces the callback from open(): with both in place
    // picks would hold two entries.
    ChatController::Chat(panel, [this](ChatMessage* m) {
        picks.push_back(*m);
        panel->removeFromParent();
    });
    tap(button(rows()[4], 5));
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_FALSE(panelOnStage());
    // Runs past the time of the delayed removal, which must cope with a panel its own callback has
    // already taken away.
    seconds(0.3f);
}

TEST_F(ChatPanelTest, PanelRemovedBeforeItsDelayedRemoval) {
    tap(button(rows()[1], 2));
    panel->removeFromParent();
    seconds(0.3f);
    EXPECT_EQ(picks.size(), 1u);
    // Neither a null node nor a null callback may crash.
    ChatController::Chat(nullptr, nullptr);
    ChatController::Chat(scene, [](ChatMessage*) {});  // a node without a panel: nothing
}

TEST_F(ChatPanelTest, AnUnreadableEmoticonLeavesItsCellEmpty) {
    // The panel from SetUp was opened with the normal resources. It goes first, so that only the
    // new one is on the stage.
    panel->removeFromParent();
    // The process id keeps test runs at the same time out of each other's folder.
    std::string dir = std::string(KEL_TEST_BINARY_DIR) + "/table-views-exp-" + std::to_string(getpid());
    mkdir(dir.c_str(), 0755);
    mkdir((dir + "/exp").c_str(), 0755);
    {
        std::ofstream f(dir + "/exp/exp3.gif", std::ios::binary);
        // It begins like a GIF, so the file is found and read and it is the decoding that fails.
        f << "GIF89a broken";
    }
    // The folder comes first, so its exp3.gif hides the real one while the other emoticons are
    // still found in the resource folders.
    engine::FileUtils::getInstance()->setSearchPaths({dir, "game_resources", "main_resources"});
    open();
    tap(find(panel, "chatExpTab"));
    ASSERT_EQ(rows().size(), 3u);
    int gifs = 0, buttons = 0;
    for (Node* c : rows()[1]->getChildren()) {
        gifs += dynamic_cast<engine::GifSprite*>(c) != nullptr;
        buttons += dynamic_cast<engine::ui::Button*>(c) != nullptr;
    }
    // Number 3 is the left cell of the middle row. It loses picture and button together, and its
    // neighbour keeps number 4 instead of moving up.
    EXPECT_EQ(gifs, 1);
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(button(rows()[1], 3), nullptr);
    EXPECT_NE(button(rows()[1], 4), nullptr);
    EXPECT_TRUE(logged("create gif failed"));
    // rmdir takes only empty folders, so the file goes first, then the inner folder, then the
    // outer one.
    unlink((dir + "/exp/exp3.gif").c_str());
    rmdir((dir + "/exp").c_str());
    rmdir(dir.c_str());
}
