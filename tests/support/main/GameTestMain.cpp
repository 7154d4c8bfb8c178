// The main of the test programs of the whole game: it registers its classes, as the application does at
// start-up, then runs the tests.
#include <gtest/gtest.h>

#include "app/GameClasses.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    registerGameClasses();
    return RUN_ALL_TESTS();
}
