#pragma once

#include <string>
#include <vector>

// The driver's "table" narrator: says in words what the poker table shows, for `say {@table WHAT}`.
//   seat     where the player sits and with how many chips (or that he watches)
//   hand     the hand just played, read from the log since the previous say: the player's cards, the
//            board, the pot and who won it with what
//   summary  the hands told so far, how many the player won, and his chips then and now
class TableNarrator {
  public:
    // Registers the narrator with the headless driver.
    static void install();

    std::string describe(const std::string& what, const std::vector<std::string>& recentLog);

    // "A♠", "10♥"; "?" for no card.
    static std::string cardText(int card);
    // "a pair", "a flush", ...; "" for no hand class.
    static const char* handName(int handClass);

  private:
    std::string seat();
    std::string hand(const std::vector<std::string>& recentLog);
    std::string summary();

    int m_hands = 0;
    int m_won = 0;
    int m_firstChips = -1;
    int m_lastChips = -1;
};
