// The table side of chat: the panel opened and closed by "talk", a pick sent as "msg", received phrases
// as bubbles and emoticons as animated pictures.
#include "TableFixture.h"
#include "engine/scene/GifSprite.h"
#include "engine/ui/ListView.h"
#include "table/ChatController.h"

using namespace tabletest;

namespace {
class ChatTest : public TableTest {
  protected:
    void seated(int selfPosition = 1) {
        open();
        deliver(info(selfPosition, playerObject(502, 2, 1000, 1)));
    }
    table::ChatController* panelController() {
        engine::Node* panel = controller->getChatPanel();
        return panel ? dynamic_cast<table::ChatController*>(panel->getComponent("ChatController")) : nullptr;
    }
    // The row button with that tag in the panel's list.
    engine::Node* rowButton(int tag) {
        auto* list = dynamic_cast<engine::ui::ListView*>(find("listView", controller->getChatPanel()));
        if (!list) return nullptr;
        for (engine::Node* row : list->getItems())
            for (engine::Node* child : row->getChildren())
                if (child->getTag() == tag && dynamic_cast<engine::ui::Widget*>(child)) return child;
        return nullptr;
    }
    int bubbles() { return tagged(-1) >= 0 ? int(countNamed("chatTip")) : 0; }
    size_t countNamed(const std::string& name) {
        size_t n = 0;
        for (engine::Node* c : controller->getTableNode()->getChildren())
            if (c->getName() == name) ++n;
        return n;
    }
    engine::GifSprite* emoticon() {
        for (engine::Node* c : controller->getTableNode()->getChildren())
            if (auto* gif = dynamic_cast<engine::GifSprite*>(c)) return gif;
        return nullptr;
    }
};
}  // namespace

TEST_F(ChatTest, TalkOpensAndClosesThePanelAndAPickGoesOutAsMsg) {
    seated();
    click("talk");
    ASSERT_TRUE(controller->isChatOpen());
    // The open panel is modal: the second "talk" touch lands outside its background and closes it.
    click("talk");
    frames(10);
    EXPECT_FALSE(controller->isChatOpen());
    EXPECT_EQ(find("chatPanel"), nullptr);

    click("talk");
    ASSERT_NE(panelController(), nullptr);
    engine::Node* third = rowButton(3);
    ASSERT_NE(third, nullptr);
    panelController()->btnClick(third);
    EXPECT_TRUE(logged("GameNormalController ChatId 3"));
    ASSERT_NE(find("chatPanel"), nullptr);
    EXPECT_FALSE(find("chatPanel")->isVisible());
    // A "talk" inside the 0.1 s only removes the hidden panel; the next one opens a new panel.
    click("talk");
    frames(10);
    EXPECT_FALSE(controller->isChatOpen());
    EXPECT_EQ(find("chatPanel"), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return hasFrame(R"({"7":7,"100":0,"103":3,"101":501,"102":-1})"); }));
    click("talk");
    EXPECT_TRUE(controller->isChatOpen());
    ASSERT_NE(find("chatPanel"), nullptr);
    EXPECT_TRUE(find("chatPanel")->isVisible());
}

TEST_F(ChatTest, APickedEmoticonIsSentNegated) {
    seated();
    click("talk");
    auto* tab = widget("chatExpTab");
    ASSERT_NE(tab, nullptr);
    click("chatExpTab");
    engine::Node* fourth = rowButton(4);  // second row, second cell
    ASSERT_NE(fourth, nullptr);
    panelController()->btnClick(fourth);
    ASSERT_TRUE(pumpUntil([&] { return hasFrame(R"({"7":7,"100":1,"103":-4,"101":501,"102":-1})"); }));
    frames(10);
    EXPECT_FALSE(controller->isChatOpen());
}

TEST_F(ChatTest, ReceivedPhrasesShowAsBubblesAndEmoticonsAsAnimatedPictures) {
    seated();
    deliver(R"({"7":7,"100":0,"101":502,"102":-1,"103":3})");
    ASSERT_EQ(countNamed("chatTip"), 1u);
    EXPECT_EQ(text("chat_text", find("chatTip", controller->getTableNode())), "我加注了，有胆子跟注么");
    EXPECT_EQ(played("exp/exp.mp3"), 1);
    seconds(3.1f);
    EXPECT_EQ(countNamed("chatTip"), 0u);

    deliver(R"({"7":7,"100":1,"101":502,"103":-4})");
    engine::GifSprite* gif = emoticon();
    ASSERT_NE(gif, nullptr);
    EXPECT_NE(gif->getFilePath().find("exp/exp4.gif"), std::string::npos);
    EXPECT_GT(gif->getFrameCount(), 1u);
    EXPECT_EQ(gif->getPosition(), player(502)->seatNode->getPosition());
    seconds(6.1f);
    EXPECT_EQ(emoticon(), nullptr);

    // Out of range or from nobody: no bubble (the sound still plays for a known sender).
    deliver(R"({"7":7,"100":0,"101":502,"103":24})");
    EXPECT_EQ(countNamed("chatTip"), 0u);
    EXPECT_EQ(played("exp/exp.mp3"), 3);
    deliver(R"({"7":7,"100":0,"101":999,"103":1})");
    EXPECT_EQ(played("exp/exp.mp3"), 3);
}

TEST_F(ChatTest, NothingShowsWhenReceivingIsOffOrTheViewerStands) {
    seated();
    engine::UserDefault::getInstance()->setBoolForKey("enable_recvmesg", false);
    deliver(R"({"7":7,"100":0,"101":502,"103":3})");
    deliver(R"({"7":7,"100":1,"101":502,"103":-2})");
    EXPECT_EQ(countNamed("chatTip"), 0u);
    EXPECT_EQ(emoticon(), nullptr);
    EXPECT_EQ(played("exp/exp.mp3"), 0);
}

TEST_F(ChatTest, AStandingViewerSeesNoChat) {
    seated(0);
    deliver(R"({"7":7,"100":0,"101":502,"103":3})");
    EXPECT_EQ(countNamed("chatTip"), 0u);
    EXPECT_EQ(played("exp/exp.mp3"), 0);
}
