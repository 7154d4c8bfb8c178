// The main of the test programs of the lobby's and the table's screens: it registers their classes, as
// the application does at start-up, then runs the tests.
#include <gtest/gtest.h>

#include "lobby/LobbyClasses.h"
#include "table/TableClasses.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    kel::registerLobbyClasses();
    table::registerTableClasses();
    return RUN_ALL_TESTS();
}
