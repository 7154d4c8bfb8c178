/*
 * Runs the table's chat panel, where two tabs, phrases and emoticons, share one list that is
 * rebuilt on each switch. Rows are drawn first and then covered by transparent buttons whose tags
 * carry the number of the phrase or emoticon. A click packs that number into a ChatMessage, hands
 * it to the callback set through Chat, and the panel removes itself. The list's width, read on
 * entering, sets the size of the rows, so it must be known before the first rebuild.
 */
#include "table/ChatController.h"

#include <cstdio>

#include "data/KelManager.h"
#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/scene/GifSprite.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "framework/KelDirector.h"
#include "framework/KelNodeNeeds.h"
#include "framework/reader/KelReader.h"

namespace table {

KEL_DEFINE_CLASS(ChatController)

namespace {
using kel::NodeKind;
const kel::KelNodeNeeds kNodes("ChatController", "",
                               {{"listView", NodeKind::ListView},
                                {"chatBg", NodeKind::Node},
                                {"chatSoundTab", NodeKind::Widget},
                                {"chatExpTab", NodeKind::Widget},
                                {"chatSoundPointer", NodeKind::Node},
                                {"chatExpPointer", NodeKind::Node}});
}  // namespace

namespace {

constexpr int kPhraseTab = 0;
constexpr int kEmoticonTab = 1;
constexpr float kPhraseRowHeight = 80;
// Two emoticons to a row, so 3 rows use the files 1 to 6.
constexpr int kEmoticonRows = 3;
constexpr const char* kRowButtonFrame = "block_chat_bg1.png";
constexpr const char* kRowLineFrame = "block_chat_line.png";

}  // namespace

// A phrase is sent as its place in the list, not as text: the first is 1. Inserting, removing or
// reordering entries therefore changes what a number means, and a sentence listed twice has two
// numbers.
const std::vector<std::string>& ChatController::defaultQuickPhrases() {
    static const std::vector<std::string> phrases = {
        "hi,大家好，很高兴见到各位",
        "伙计们，时间就是金钱，快点下注吧",
        "我加注了，有胆子跟注么",
        "谁怕谁，我一直跟注，杀你片甲不留",
        "各位爷，让看看牌再加注哦",
        "冲动是魔鬼，冷静哦",
        "不要吵了不要吵了，专心玩游戏哦",
        "我的宝剑饥渴，杀你们片甲不留",
        "这手牌打得不错，赢的漂亮",
        "各位不好意思，我要离开一会儿",
        "打诚信德州，不偷不抢",
        "居然有埋伏，我要小心点",
        "不要走，玩的尽兴点",
        "和你们一起玩真是太愉快了",
        "快点啊，等到花儿都谢了",
        "青山不改绿水长流，改日再来",
        "冤家牌，没办法",
        "你真是一个天生的演员",
        "怎么又断网，网络怎么这么差",
        "你的牌打的真不错，厉害",
        "下次再玩吧，我要走了",
        "再见了，我会想念大家的",
        "怎么又断网，网络怎么这么差",
    };
    return phrases;
}

void ChatController::fillQuickPhrases() {
    auto& list = kel::KelManager::getInstance()->quickPhrases;
    // Cleared first, so filling again replaces the shared list instead of doubling it.
    list.clear();
    const auto& phrases = defaultQuickPhrases();
    list.insert(list.end(), phrases.begin(), phrases.end());
}

std::string ChatController::emoticonFile(int n) {
    char name[32];
    // Number 3 gives "exp/exp3.gif". The longest int still fits the 32 bytes with its sign and the
    // ending zero.
    std::snprintf(name, sizeof name, "exp/exp%d.gif", n);
    return name;
}

// Does nothing unless the node already carries a ChatController. A later call replaces the earlier
// callback.
void ChatController::Chat(engine::Node* node, PickCallback callback) {
    if (!node) return;
    if (auto* chat = dynamic_cast<ChatController*>(node->getComponent("ChatController")))
        chat->m_callback = std::move(callback);
}

void ChatController::enterStage() {
    KelController::enterStage();
    if (!m_reader) return;
    m_listView = kNodes.get<engine::ui::ListView>(m_reader, "listView", NodeKind::ListView);
    if (m_listView) {
        m_listView->setDirection(engine::ui::ScrollView::Direction::VERTICAL);
        m_listWidth = m_listView->getContentSize().width;
        m_listHeight = m_listView->getContentSize().height;
    }
    m_chatBg = kNodes.node(m_reader, "chatBg");
    m_soundTab = kNodes.widget(m_reader, "chatSoundTab");
    m_expTab = kNodes.widget(m_reader, "chatExpTab");
    m_soundPointer = kNodes.node(m_reader, "chatSoundPointer");
    m_expPointer = kNodes.node(m_reader, "chatExpPointer");

    // The table fills the phrases when it prepares its view; a panel shown on its own still has them.
    if (kel::KelManager::getInstance()->quickPhrases.empty()) fillQuickPhrases();

    // Set ahead of the rebuild, which reads m_tab to choose the kind of rows.
    m_tab = kPhraseTab;
    refreshListView();
    if (m_soundTab) m_soundTab->addClickEventListener([this](engine::Ref*) { selectTab(kPhraseTab); });
    if (m_expTab) m_expTab->addClickEventListener([this](engine::Ref*) { selectTab(kEmoticonTab); });
    if (m_chatBg) kel::KelDirector::enableDialogMode(m_chatBg, engine::Rect(0, 0, 0, 0), true);
}

void ChatController::leaveStage() {
    KelController::leaveStage();
}

void ChatController::selectTab(int tab) {
    if (m_soundPointer) m_soundPointer->setVisible(tab == kPhraseTab);
    if (m_expPointer) m_expPointer->setVisible(tab == kEmoticonTab);
    // btnClick reads m_tab too, to tell a phrase from an emoticon, so the tab and the rows on show
    // must change together.
    m_tab = tab;
    refreshListView();
}

void ChatController::refreshListView() {
    if (!m_listView) return;
    m_listView->removeAllItems();
    const auto& phrases = kel::KelManager::getInstance()->quickPhrases;
    bool emoticons = m_tab == kEmoticonTab;
    size_t rows = emoticons ? kEmoticonRows : phrases.size();
    // Emoticon cells are square, half the list wide: a list 300 wide has rows 150 high and 450 in
    // all, while 23 phrases at 80 take 1840.
    float rowHeight = emoticons ? m_listWidth * 0.5f : kPhraseRowHeight;
    m_listView->setInnerContainerSize(engine::Size(320, float(rows) * rowHeight));
    for (size_t r = 0; r < rows; ++r) {
        if (emoticons)
            addEmoticonRow(r);
        else
            addPhraseRow(r);
    }
}

engine::ui::Widget* ChatController::rowButton(float x, float y, float width, float height, int tag) {
    auto* button =
        engine::ui::Button::create(kRowButtonFrame, kRowButtonFrame, "", engine::ui::TextureResType::PLIST);
    if (!button) return nullptr;
    button->setPosition(engine::Vec2(x, y));
    const engine::Size& size = button->getContentSize();
    // Stretches the picture to the wanted area, for instance by 3 for a 100 wide picture over 300.
    // An empty size is left unscaled, as it would divide by zero.
    if (size.width > 0 && size.height > 0) button->setScale(width / size.width, height / size.height);
    // Fully transparent: the button is there for its touch area, and the row's content shows
    // through.
    button->setOpacity(0);
    button->setColor(engine::Color3B(255, 0, 0));
    button->setTag(tag);
    button->addClickEventListener([this](engine::Ref* sender) { btnClick(sender); });
    return button;
}

void ChatController::addPhraseRow(size_t row) {
    const float w = m_listWidth;
    auto* item = engine::ui::Layout::create();
    item->setContentSize(engine::Size(w, kPhraseRowHeight));

    const auto& phrases = kel::KelManager::getInstance()->quickPhrases;
    auto* label = engine::Label::createWithSystemFont(phrases[row], "Arial", 25);
    // Anchored at its left middle, so y 40 centres the text in the 80 high row, and the 5 of
    // margin is taken off the label's width below.
    label->setPosition(engine::Vec2(5, 40));
    label->setAnchorPoint(engine::Vec2(0, 0.5f));
    label->setColor(engine::Color3B(255, 255, 255));
    label->setDimensions(w - 5, 76);
    label->setTag(123);
    label->setAlignment(engine::TextHAlignment::LEFT, engine::TextVAlignment::CENTER);
    item->addChild(label);

    if (auto* line = engine::Sprite::createWithSpriteFrameName(kRowLineFrame)) {
        line->setAnchorPoint(engine::Vec2(0, 0));
        line->setPosition(engine::Vec2(0, 4));
        if (line->getContentSize().width > 0) line->setScaleX(w / line->getContentSize().width);
        item->addChild(line);
    }
    // Tags start at 1, as a phrase numbered 0 could not be told from an emoticon by its sign.
    if (auto* button = rowButton(w * 0.5f, kPhraseRowHeight * 0.5f, w, kPhraseRowHeight, int(row) + 1))
        item->addChild(button);
    m_listView->pushBackCustomItem(item);
}

void ChatController::addEmoticonRow(size_t row) {
    const float w = m_listWidth;
    const float rowHeight = w * 0.5f;
    auto* item = engine::ui::Layout::create();
    item->setContentSize(engine::Size(w, rowHeight));
    for (int j = 0; j < 2; ++j) {
        // Numbers run left to right, then down: row 1 holds 3 and 4.
        int n = int(row) * 2 + j + 1;
        std::string path = engine::FileUtils::getInstance()->fullPathForFilename(emoticonFile(n));
        engine::log("gif path %s", path.c_str());
        engine::GifSprite* gif = engine::GifSprite::create(path);
        if (!gif) {
            engine::log("create gif failed");
            // A missing picture also skips its button, so an empty cell cannot be picked. Its
            // neighbour keeps its place, since positions come from j.
            continue;
        }
        gif->setAnchorPoint(engine::Vec2(0.5f, 0));
        gif->setPosition(engine::Vec2(w * 0.25f + w * 0.5f * float(j), 0));
        gif->setLocalZOrder(1000);
        const engine::Size& size = gif->getContentSize();
        // Both sides become 0.4 of the list width, 120 for a list 300 wide, whatever the shape of
        // the picture.
        if (size.width > 0 && size.height > 0) gif->setScale(0.4f * w / size.width, 0.4f * w / size.height);
        item->addChild(gif);
        // For a width of 300 the centres are 75 and 225, matching the pictures above.
        if (auto* button = rowButton(w * 0.25f * float(2 * j + 1), rowHeight * 0.5f, w * 0.5f, rowHeight, n))
            item->addChild(button);
    }
    m_listView->pushBackCustomItem(item);
}

void ChatController::btnClick(engine::Ref* sender) {
    auto* button = dynamic_cast<engine::Node*>(sender);
    engine::Node* owner = getOwner();
    if (!button || !owner) return;
    owner->setVisible(false);
    // Lives only for this call: a callback that needs the message later must copy it.
    ChatMessage message;
    message.type = m_tab;
    message.from = kel::KelManager::getInstance()->getUser()->id;
    message.to = -1;
    // The sign carries the kind: the third phrase is 3, the third emoticon -3.
    message.content = m_tab == kEmoticonTab ? -button->getTag() : button->getTag();
    engine::log("content index %d", message.content);
    // The panel lingers for 0.1 seconds before it is removed; the list stops taking touches
    // meanwhile.
    if (m_listView) m_listView->setTouchEnabled(false);
    // The removal is delayed so that the panel is not destroyed inside its own button's click
    // handler.
    owner->runAction(
        engine::Sequence::create(engine::DelayTime::create(0.1f), engine::RemoveSelf::create(true)));
    // The callback may remove the panel, and with it this controller: run a copy and touch nothing after.
    PickCallback callback = m_callback;
    if (callback) callback(&message);
}

}  // namespace table
