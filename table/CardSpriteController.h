#pragma once

#include <string>

#include "framework/KelController.h"

namespace table {

// Drives one card ("layout/card.kel"): paints it as a card number and turns it over from its back.
// Card numbers: suit = n / 13 (diamond, club, heart, spade), rank = n % 13 (2 up to ace).
class CardSpriteController : public kel::KelController {
    KEL_DECLARE_CLASS(CardSpriteController)
  public:
    // Frame names of the card pictures for card number n (0 to 51).
    static std::string rankFrame(int n);
    static std::string suitSmallFrame(int n);
    static std::string suitLargeFrame(int n);

    void enterStage() override;
    void leaveStage() override;

    // Shows the face of card n; a number outside 0 to 51 changes nothing.
    void onCreate(int n);
    // Covers the face with the card back.
    void onCreateBack();
    // Hidden for `delay` seconds, then shows the back, turns it edge-on (0.5 s) and brings the face into
    // view (0.5 s).
    void actionTurnOverCardAtY(float delay);
};

}  // namespace table
