// The table narrator's words for a hand, from the log lines the table writes.
#include <gtest/gtest.h>

#include "app/TableNarrator.h"

TEST(TableNarratorTest, CardsAndHandsInWords) {
    // The suit is number / 13 (♦ ♣ ♥ ♠) and the rank number % 13, counted up from the 2: 34 = 2 *
    // 13 + 8 gives 10♥.
    EXPECT_EQ(TableNarrator::cardText(12), "A♦");
    EXPECT_EQ(TableNarrator::cardText(13), "2♣");
    EXPECT_EQ(TableNarrator::cardText(34), "10♥");
    EXPECT_EQ(TableNarrator::cardText(50), "K♠");
    // The deck ends at 51, so 52 is the first number without a card.
    EXPECT_EQ(TableNarrator::cardText(52), "?");
    EXPECT_STREQ(TableNarrator::handName(9), "a pair");
    EXPECT_STREQ(TableNarrator::handName(0), "");
}

TEST(TableNarratorTest, TellsAHandFromItsLogAndSumsUp) {
    TableNarrator n;  // no table on the stage: players are named by id
    // A dealt card alone is no finished hand; that takes a result line.
    EXPECT_EQ(n.describe("hand", {"onDealPrivateCard cardNumber== 22"}),
              "no hand has ended since the last look");
    // The last line is cut-off JSON, which must neither replace the good result before it nor
    // count as a second hand.
    std::vector<std::string> log = {
        "onDealPrivateCard cardNumber== 22",
        "onDealPrivateCard cardNumber== 6",
        "onDealPublicCard cardNumber== 12",
        "onDealPublicCard cardNumber== 14",
        "onDealPublicCard cardNumber== 26",
        "result1=={\"1\":34,\"7\":17,\"11\":[120,30],\"37\":[[{\"2\":1000003,\"30\":120,\"10\":2065,\"25\":["
        "49,25],"
        "\"29\":9,\"26\":[12,25,24,49,46]},{\"2\":7,\"30\":0,\"10\":1945,\"25\":[22,6],\"29\":10}]]}",
        "result1=={broken",
    };
    // The pot adds up the "11" array, 120 + 30.
    EXPECT_EQ(n.describe("hand", log),
              "hand 1: your cards J♣ 8♦, board A♦ 3♣ 2♥, pot 150; player 1000003 wins 120 with a pair "
              "(A♦ A♣ K♣ Q♠ 9♠)");
    // The log is empty here, so the total comes from what the earlier call left in n.
    EXPECT_EQ(n.describe("summary", {}), "1 hand played, 0 won");
    EXPECT_EQ(n.describe("nonsense", {}).find("seat, hand or summary") != std::string::npos, true);
    EXPECT_EQ(n.describe("seat", {}), "not at a table");
}
