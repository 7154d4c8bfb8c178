#pragma once

#include <string>

namespace table {

// The frames the table sends, each built from its format string so the wire text is exact: members in
// the order shown, no spaces. The keep-alive counter and the tip's message type go out as strings.
struct TableMessages {
    // {"7":22,"1":<id>}
    static std::string recv(int id);
    // {"7":21,"1":"<n>"}
    static std::string ping(int counter);
    // {"19":<chips>,"7":2,"18":<bet type>}; logged as "bet_chips==%d,key_type==bet,bet_type==%d".
    static std::string bet(int chips, int betType);
    // {"7":11}
    static std::string standup();
    // {"7":12}
    static std::string sitdown();
    // {"7":10,"2":<player id>}
    static std::string player(int playerId);
    // {"14":20,"7":"8"}
    static std::string reward(int chips = kRewardChips);
    // {"7":7,"100":<type>,"103":<content>,"101":<from>,"102":<to>}
    static std::string msg(int chatType, int content, int from, int to = -1);

    // What a tip to the dealer costs.
    static constexpr int kRewardChips = 20;
};

}  // namespace table
