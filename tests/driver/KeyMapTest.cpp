/*
 * Checks DesktopHost::keyCodeFor against pairs of SDL key and expected code: Escape and
 * SDLK_AC_BACK share 6, while left and right modifiers stay distinct.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "app/DesktopHost.h"

TEST(DesktopKeys, HostKeysMapOntoThePlatformCodes) {
    const std::pair<int, int> cases[] = {
        {SDLK_ESCAPE, 6}, {SDLK_AC_BACK, 6}, {SDLK_LSHIFT, 12}, {SDLK_RSHIFT, 13}, {SDLK_LCTRL, 14},
        {SDLK_RCTRL, 15}, {SDLK_LALT, 16},   {SDLK_RALT, 17},   {SDLK_F1, 47},     {SDLK_0, 76},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopHost::keyCodeFor(c.first), c.second) << c.first;
}
