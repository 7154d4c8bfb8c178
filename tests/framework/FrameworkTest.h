/*
 * Gives each test a freshly reset engine and the means to step it and to read its log. Log lines
 * pass through a hook into logLines, which logged() searches. A derived fixture that overrides
 * SetUp or TearDown has to call the one here.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"

// Isolated engine state for framework tests: a 960 x 640 view, the framework fixtures as the only
// search path, and the log captured.
class FrameworkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Director::getInstance()->reset();
        engine::Director::getInstance()->setView(new engine::View(engine::Size(960, 640)));
        engine::FileUtils::getInstance()->setSearchPaths({std::string(KEL_TEST_FIXTURES) + "/framework"});
        m_previousHook = engine::setLogHook([this](const std::string& line) { logLines.push_back(line); });
        engine::setLogToStderr(false);
    }
    void TearDown() override {
        // The engine is reset while the hook still stands, so lines logged during the reset are
        // captured too.
        engine::Director::getInstance()->reset();
        // The hook holds this fixture's address, so it must be gone before the fixture is
        // destroyed.
        engine::setLogHook(m_previousHook);
        engine::setLogToStderr(true);
    }
    // The whole line has to match, including blanks at its end.
    bool logged(const std::string& line) const {
        return std::find(logLines.begin(), logLines.end(), line) != logLines.end();
    }
    static void frame() { engine::Director::getInstance()->mainLoop(1.0f / 60); }

    std::vector<std::string> logLines;

  private:
    engine::LogHook m_previousHook;
};
