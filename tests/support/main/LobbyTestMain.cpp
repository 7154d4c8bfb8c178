// The main of the test programs of the lobby's screens: it registers their classes, as the application
// does at start-up, then runs the tests.
#include <gtest/gtest.h>

#include "lobby/LobbyClasses.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    kel::registerLobbyClasses();
    return RUN_ALL_TESTS();
}
