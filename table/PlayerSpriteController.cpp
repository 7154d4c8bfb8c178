/*
 * Paints one seat of the table and keeps no record of the game: what a seat shows lives in its
 * nodes. The methods look nodes up by name on each call and leave alone what they do not find. A
 * hand runs from showHoleCardsAtRight, which clears the marks of the last result, through status
 * and chip updates to showHoleCardAtCenter, setOverCardType and setPlayerWin. Labels and badges
 * that move have their running actions stopped first, so a repeated call starts over instead of
 * competing with the earlier one.
 */
#include "table/PlayerSpriteController.h"

#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "framework/KelDirector.h"
#include "framework/KelNodeNeeds.h"
#include "framework/reader/KelReader.h"
#include "table/CardSpriteController.h"
#include "table/HandClass.h"
#include "table/PlayerChipsAction.h"

namespace table {

KEL_DEFINE_CLASS(PlayerSpriteController)

namespace {
using kel::NodeKind;
// Every seat node looked up below is listed here with the kind its code expects, so renaming a
// layout node means changing both places.
const kel::KelNodeNeeds kNodes("PlayerSpriteController", "",
                               {{"portrait", NodeKind::Sprite},
                                {"nickname", NodeKind::Label},
                                {"remain_chips_label", NodeKind::Label},
                                {"add_chips_label", NodeKind::Label},
                                {"status", NodeKind::Sprite},
                                {"card_type_label", NodeKind::Label},
                                {"card_poker_hand", NodeKind::Sprite},
                                {"win", NodeKind::Node},
                                {"winbg", NodeKind::Node},
                                {"card_back", NodeKind::Node},
                                {"card_font", NodeKind::Node},
                                {"card_show", NodeKind::Node},
                                {"chat_bg", NodeKind::Node},
                                {"chat_text", NodeKind::Label},
                                {"raise_chips_bg", NodeKind::Node},
                                {"raise_chips_icon", NodeKind::Sprite},
                                {"raise_chips_label", NodeKind::Label}});
}  // namespace

namespace {

// The box a portrait is stretched to fill, whatever the size of its picture.
const engine::Size kPortraitSize(130, 127);
// Where "+n" starts: above the seat or below it.
const engine::Vec2 kAddChipsAbove(63, 165);
const engine::Vec2 kAddChipsBelow(63, -22);

// Opacity reaches a child only through a parent that has cascading switched on, so the flag is set
// at every level down to the leaves. Nodes added afterwards are not covered, which is why makeCard
// runs this on each new card.
void cascadeSubtree(engine::Node* node) {
    node->setCascadeOpacityEnabled(true);
    for (engine::Node* child : node->getChildren())
        cascadeSubtree(child);
}

}  // namespace

void PlayerSpriteController::enterStage() {
    KelController::enterStage();
}

void PlayerSpriteController::leaveStage() {
    KelController::leaveStage();
}

engine::Node* PlayerSpriteController::node(const char* name) const {
    return kNodes.node(m_reader, name);
}

void PlayerSpriteController::setVisible(const char* name, bool visible) const {
    if (engine::Node* n = node(name)) n->setVisible(visible);
}

// An empty path picks the built-in picture by gender (0 boy, anything else girl), a web address or
// absolute path goes to the downloader, and any other text is taken as a sprite frame name.
void PlayerSpriteController::setPortrait(const std::string& path, int gender) {
    auto* portrait = dynamic_cast<engine::Sprite*>(node("portrait"));
    if (!portrait) return;
    if (path.empty()) {
        portrait->setSpriteFrame(gender != 0 ? "block_player_girl.png" : "block_player_boy.png");
        return;
    }
    // compare() clips to the length of the path, so a name shorter than seven characters just
    // fails to match.
    if (path.compare(0, 7, "http://") == 0 || path[0] == '/')
        kel::KelDirector::getInstance()->downloadSprite(path, portrait, kPortraitSize);
    else
        portrait->setSpriteFrame(path);
    // Width and height are scaled separately: a 260 by 254 picture gets 0.5 on both axes, while
    // one of other proportions is distorted to fit. The check keeps an empty sprite from causing a
    // division by zero.
    const engine::Size& size = portrait->getContentSize();
    if (size.width > 0 && size.height > 0)
        portrait->setScale(kPortraitSize.width / size.width, kPortraitSize.height / size.height);
}

void PlayerSpriteController::setNickname(const std::string& text) {
    if (engine::Label* label = kNodes.label(m_reader, "nickname")) {
        label->setString(text);
        label->setVisible(true);
    }
}

void PlayerSpriteController::setNicknamePos(int pos) {
    engine::Node* label = node("nickname");
    if (!label || (pos != 0 && pos != 1)) return;
    // Only the height changes; the label keeps its horizontal place from the layout.
    label->setPositionY(pos == 0 ? -10.0f : 150.0f);
}

void PlayerSpriteController::setRemainChipLabel(int chips) {
    if (engine::Label* label = kNodes.label(m_reader, "remain_chips_label"))
        label->setString(std::to_string(chips));
}

void PlayerSpriteController::setAddChipLabel(int chips) {
    engine::Label* label = kNodes.label(m_reader, "add_chips_label");
    if (!label) return;
    // It rises outside the seat, away from the nickname and clear of the win badge and the hand title:
    // above a seat in the lower half of the table, below one in the upper half. A second rise starts
    // over from the beginning.
    engine::Node* seat = getOwner();
    // A seat at exactly 384 counts as lower, here and in showChatMsg.
    const bool upper = seat && seat->getPositionY() > 384;
    const engine::Vec2 from = upper ? kAddChipsBelow : kAddChipsAbove;
    // Above a seat the label climbs from 165 to 190; below one it moves down from -22 to -55.
    const engine::Vec2 to = from + engine::Vec2(0, upper ? -33.0f : 25.0f);
    label->setString(engine::stringFormat("+%d", chips));
    // The old move has to stop before the label is put back, or it would go on pulling the label
    // towards its former target.
    label->stopAllActions();
    label->setPosition(from);
    label->setVisible(true);
    label->runAction(engine::Sequence::create(engine::Show::create(), engine::MoveTo::create(1.0f, to),
                                              engine::Hide::create(), engine::Place::create(from)));
}

void PlayerSpriteController::setStatue(PlayerChipsAction status) {
    const char* icon = statusIconName(status);
    engine::log("setStatue==%s", icon);
    auto* sprite = kNodes.sprite(m_reader, "status");
    // A status out of range has an empty icon name, and the icon already showing stays as it was.
    if (!sprite || !*icon) return;
    sprite->setSpriteFrame(icon);
    sprite->setVisible(true);
}

void PlayerSpriteController::setOpacityDark(bool dark) {
    engine::Node* seat = getOwner();
    if (!seat) return;
    // Repeated on every call because cards and other children may have joined the seat since the
    // last one.
    cascadeSubtree(seat);
    seat->setOpacity(dark ? 50 : 255);
}

void PlayerSpriteController::setCardType(const std::string& text) {
    engine::log("PlayerSpriteController type==%s", text.c_str());
    if (engine::Label* label = kNodes.label(m_reader, "card_type_label")) {
        label->setString(text);
        label->setVisible(true);
    }
}

void PlayerSpriteController::setOverCardType(int handClass) {
    // Classes below 1 stop here; those above 10 get an empty title and stop before the sprite is
    // touched. Either way a title already on show remains.
    if (handClass < 1) return;
    const char* title = HandClass::titleImage(handClass);
    engine::log("cardsType==%s", title);
    auto* sprite = kNodes.sprite(m_reader, "card_poker_hand");
    if (!sprite || !*title) return;
    sprite->setSpriteFrame(title);
    sprite->setVisible(true);
}

void PlayerSpriteController::setPlayerWin() {
    if (engine::Node* win = node("win")) {
        // The badge grows to full size, shrinks to 0.7 and settles at 0.8, in 0.6 seconds
        // altogether. Stopping first keeps two pulses from changing the scale at once.
        win->stopAllActions();
        win->runAction(engine::Sequence::create(engine::ScaleTo::create(0.2f, 1.0f),
                                                engine::ScaleTo::create(0.2f, 0.7f),
                                                engine::ScaleTo::create(0.2f, 0.8f)));
        win->setVisible(true);
    }
    setVisible("winbg", true);
    setVisible("status", false);  // the badge takes the icon's place
}

// Gives back a card without a parent, at scale as loaded and anchored at its lower left corner, so
// callers place it by that corner. A layout without the card controller still yields a card, only
// without onCreate having been run on it.
engine::Node* PlayerSpriteController::makeCard(int number) const {
    engine::Node* card = kel::KelDirector::load(nullptr, "layout/card.kel", nullptr);
    if (!card) return nullptr;
    card->setPosition(engine::Vec2(0, 0));
    if (auto* view = dynamic_cast<CardSpriteController*>(card->getComponent("CardSpriteController")))
        view->onCreate(number);
    card->setAnchorPoint(engine::Vec2(0, 0));
    cascadeSubtree(card);  // dims with the seat
    return card;
}

// Clears the last result, then shows either the faces or the backs. The face holder is emptied for
// other players too, so no earlier card stays in it.
void PlayerSpriteController::showHoleCardsAtRight(bool isSelf, const std::vector<int>& cards) {
    setVisible("card_type_label", false);
    setVisible("card_poker_hand", false);
    setVisible("win", false);
    setVisible("winbg", false);
    engine::Node* font = node("card_font");
    if (font) {
        font->setVisible(isSelf);
        font->removeAllChildren();
    }
    setVisible("card_back", !isSelf);
    // Also makes the status icon visible again after setPlayerWin has hidden it.
    setStatue(PLAYER_WAITING);
    if (!isSelf || !font) return;
    for (size_t i = 0; i < 2 && i < cards.size(); ++i) {
        if (cards[i] < 0) continue;
        engine::Node* card = makeCard(cards[i]);
        if (!card) continue;
        card->setScale(0.85f);
        // The place follows the index and not the number of cards drawn: {-1, 12} leaves the left
        // place free and puts 12 at x 25.
        card->setPosition(engine::Vec2(i == 0 ? 0.0f : 25.0f, 0));
        font->addChild(card);
    }
    // Raises the faces above siblings of the seat layout that have a lower order.
    font->setLocalZOrder(101);
}

// Swaps the cards beside the portrait for the show-down pair. The old pair is removed first, so
// calling it twice does not stack cards or leave two with the same tag.
void PlayerSpriteController::showHoleCardAtCenter(bool, const std::vector<int>& cards) {
    setVisible("card_font", false);
    setVisible("card_back", false);
    setVisible("card_type_label", false);
    engine::Node* show = node("card_show");
    if (!show) return;
    show->setVisible(true);
    show->removeAllChildren();
    for (size_t k = 0; k < 2 && k < cards.size(); ++k) {
        if (cards[k] < 0) continue;
        engine::Node* card = makeCard(cards[k]);
        if (!card) continue;
        card->setScale(0.95f);
        card->setPosition(engine::Vec2(k == 0 ? -3.0f : 22.0f, -8.0f));
        // Tags also follow the index, so with {-1, 30} the only card has tag 11. setHolecardDark
        // finds its card by this tag.
        card->setTag(int(10 + k));
        show->addChild(card);
    }
}

void PlayerSpriteController::setHolecardDark(bool, int tag) {
    engine::Node* show = node("card_show");
    engine::Node* card = show ? show->getChildByTag(tag) : nullptr;
    // Nothing happens before the show-down cards exist or when no card has this tag.
    if (!card) return;
    if (tag < 1) {
        card->setCascadeOpacityEnabled(true);
        card->setOpacity(255);
        return;
    }
    // Darkens by exchanging the face's frame, independent of the seat's opacity. The next
    // showHoleCardAtCenter builds new cards and so drops the change.
    if (auto* face = dynamic_cast<engine::Sprite*>(card->getChildByName("font")))
        face->setSpriteFrame("card_bg_2.png");
}

void PlayerSpriteController::showChatMsg(const std::string& text, int) {
    engine::Node* bubble = node("chat_bg");
    if (!bubble) return;
    bubble->setVisible(true);
    if (engine::Label* label = kNodes.label(m_reader, "chat_text")) label->setString(text);
    engine::Node* seat = getOwner();
    bubble->setPositionY(seat && seat->getPositionY() > 384 ? 6.0f : 133.0f);
    // Without this the first message's timer would hide the second: one sent two seconds later
    // would vanish after one second instead of three.
    bubble->stopAllActions();
    bubble->runAction(engine::Sequence::create(engine::Show::create(), engine::DelayTime::create(3.0f),
                                               engine::Hide::create()));
}

void PlayerSpriteController::setRaiseChipsBGPos(int pos) {
    // Position 1 gives (54, -20); every other value falls back to (54, 184).
    if (engine::Node* bg = node("raise_chips_bg")) bg->setPosition(raiseChipsPosition(pos));
}

void PlayerSpriteController::setRaiseChipsIcon(const std::string& file) {
    if (auto* icon = kNodes.sprite(m_reader, "raise_chips_icon")) icon->setTexture(file);
}

void PlayerSpriteController::setRaiseChipsLabel(int chips) {
    if (engine::Label* label = kNodes.label(m_reader, "raise_chips_label"))
        label->setString(std::to_string(chips));
}

}  // namespace table
