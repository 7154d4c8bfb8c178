#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"

namespace display_test {

// A scratch resource directory holding generated images and copies of the fixtures, put first in the
// search paths; caches are emptied around each test.
class DisplayTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Solid RGBA image written as PNG under the scratch directory.
    static std::string writeImage(const std::string& name, int w, int h, unsigned char r = 255,
                                  unsigned char g = 0, unsigned char b = 0, unsigned char a = 255);
    static const std::string& dir();
    bool logged(const std::string& fragment) const;

    std::vector<std::string> m_logs;
    engine::LogHook m_previousHook;
};

}  // namespace display_test
