#include "table/CardSpriteController.h"

#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/base/WeakPtr.h"
#include "engine/scene/Sprite.h"
#include "framework/reader/KelReader.h"

namespace table {

KEL_REGISTER_CLASS(CardSpriteController)

namespace {

const char* const kSuitNames[4] = {"diamond", "club", "heart", "spade"};
const char* const kRankNames[13] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "j", "q", "k", "a"};

bool validCard(int n) {
    return n >= 0 && n < 52;
}

const char* colourOf(int n) {
    int suit = n / 13;
    return (suit == 1 || suit == 3) ? "black" : "red";
}

void showFrame(kel::KelReader* reader, const char* name, const std::string& frame) {
    if (engine::Sprite* sprite = reader->getSprite(name)) sprite->setSpriteFrame(frame);
}

}  // namespace

std::string CardSpriteController::rankFrame(int n) {
    if (!validCard(n)) return "";
    return std::string("card_rank_") + kRankNames[n % 13] + "_" + colourOf(n) + ".png";
}

std::string CardSpriteController::suitSmallFrame(int n) {
    if (!validCard(n)) return "";
    return std::string("card_suit_") + kSuitNames[n / 13] + "_shape.png";
}

std::string CardSpriteController::suitLargeFrame(int n) {
    if (!validCard(n)) return "";
    int rank = n % 13;
    if (rank >= 9 && rank <= 11)
        return std::string("card_suit_") + kSuitNames[n / 13] + "_" + kRankNames[rank] + ".png";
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
    if (!m_reader || !validCard(n)) return;
    showFrame(m_reader, "rank", rankFrame(n));
    showFrame(m_reader, "suit_small", suitSmallFrame(n));
    showFrame(m_reader, "suit_large", suitLargeFrame(n));
}

void CardSpriteController::onCreateBack() {
    if (!m_reader) return;
    if (engine::Node* back = m_reader->getNode("back")) {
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
    engine::WeakPtr<engine::Node> back(m_reader->getNode("back"));
    root->runAction(engine::Sequence::create(engine::DelayTime::create(delay), engine::Show::create(),
                                             engine::OrbitCamera::create(0.5f, 1, 0, 0, 90, 0, 0),
                                             engine::CallFunc::create([back] {
                                                 if (engine::Node* node = back.get()) node->setVisible(false);
                                             }),
                                             engine::OrbitCamera::create(0.5f, 1, 0, 270, 90, 0, 0)));
}

}  // namespace table
