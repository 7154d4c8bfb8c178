/*
 * Turns a card number into three picture names and puts them on the card's sprites. The back is a
 * separate node lying over the face: onCreate paints the face without touching the back, so the
 * face can be set before or after covering it. The turn animation covers the card itself and
 * reveals whatever face was painted last.
 */
#include "table/CardSpriteController.h"

#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/base/WeakPtr.h"
#include "engine/scene/Sprite.h"
#include "framework/KelNodeNeeds.h"
#include "framework/reader/KelReader.h"
#include "table/Card.h"

namespace table {

KEL_DEFINE_CLASS(CardSpriteController)

namespace {
using kel::NodeKind;
const kel::KelNodeNeeds kNodes("CardSpriteController", "",
                               {{"rank", NodeKind::Sprite},
                                {"suit_small", NodeKind::Sprite},
                                {"suit_large", NodeKind::Sprite},
                                {"back", NodeKind::Node}});
}  // namespace

namespace {

void showFrame(kel::KelReader* reader, const char* name, const std::string& frame) {
    if (engine::Sprite* sprite = kNodes.sprite(reader, name)) sprite->setSpriteFrame(frame);
}

}  // namespace

// Card 24 is suit 1 (club) and rank 11 (king), which gives "card_rank_k_black.png".
std::string CardSpriteController::rankFrame(int n) {
    if (!Card::isCard(n)) return "";
    return std::string("card_rank_") + Card::rankName(n) + "_" + Card::colorName(n) + ".png";
}

std::string CardSpriteController::suitSmallFrame(int n) {
    if (!Card::isCard(n)) return "";
    return std::string("card_suit_") + Card::suitName(n) + "_shape.png";
}

std::string CardSpriteController::suitLargeFrame(int n) {
    if (!Card::isCard(n)) return "";
    // Ranks 9 to 11 are jack to king, so 24 gives "card_suit_club_k.png", while the ace, 25, falls
    // through to the plain club shape.
    int rank = Card::rank(n);
    // Jack, queen and king have a face picture of their own.
    if (rank >= 9 && rank <= 11)
        return std::string("card_suit_") + Card::suitName(n) + "_" + Card::rankName(n) + ".png";
    return suitSmallFrame(n);
}

void CardSpriteController::enterStage() {
    KelController::enterStage();
}

void CardSpriteController::leaveStage() {
    KelController::leaveStage();
}

void CardSpriteController::onCreate(int n) {
    engine::log("CardSpriteController onCreate num == %d", n);
    if (!m_reader || !Card::isCard(n)) return;
    showFrame(m_reader, "rank", rankFrame(n));
    showFrame(m_reader, "suit_small", suitSmallFrame(n));
    showFrame(m_reader, "suit_large", suitLargeFrame(n));
}

void CardSpriteController::onCreateBack() {
    if (!m_reader) return;
    if (engine::Node* back = kNodes.node(m_reader, "back")) {
        // Raises the back above the face sprites; making it visible alone would leave the order to
        // the layout.
        back->setLocalZOrder(2);
        back->setVisible(true);
    }
}

void CardSpriteController::actionTurnOverCardAtY(float delay) {
    engine::Node* root = getOwner();
    if (!root || !m_reader) return;
    onCreateBack();
    root->setVisible(false);
    // The back hides half-way through the turn; a weak handle, as the card may be gone by then.
    engine::WeakPtr<engine::Node> back(kNodes.node(m_reader, "back"));
    // The first orbit goes from 0 to 90 degrees, where the card is edge-on and the back can vanish
    // unseen. The second starts at 270, also edge-on, and ends at 360, so the face arrives upright
    // and not mirrored. The whole takes `delay` plus 1 second.
    root->runAction(engine::Sequence::create(engine::DelayTime::create(delay), engine::Show::create(),
                                             engine::OrbitCamera::create(0.5f, 1, 0, 0, 90, 0, 0),
                                             engine::CallFunc::create([back] {
                                                 if (engine::Node* node = back.get()) node->setVisible(false);
                                             }),
                                             engine::OrbitCamera::create(0.5f, 1, 0, 270, 90, 0, 0)));
}

}  // namespace table
