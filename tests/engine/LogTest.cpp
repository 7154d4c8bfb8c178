/*
 * Checks that the log hook receives each formatted message as one whole string.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"

TEST(Log, OneWholeLinePerCallHoweverLong) {
    std::vector<std::string> lines;
    auto old = engine::setLogHook([&lines](const std::string& l) { lines.push_back(l); });
    engine::setLogToStderr(false);
    // A whole JSON message, far past any fixed buffer.
    std::string json = "{\"cards\":[";
    for (int i = 0; i < 2000; ++i)
        json += "\"card" + std::to_string(i) + "\",";
    json += "\"end\"]}";
    engine::log("recv %s", json.c_str());
    engine::log("%d%%", 50);
    engine::setLogToStderr(true);
    // Put back before the assertions, because a failing ASSERT_EQ returns early and would leave a
    // hook that refers to the dead vector.
    engine::setLogHook(old);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "recv " + json);
    EXPECT_EQ(lines[1], "50%");
}
