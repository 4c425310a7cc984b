/*
 * Requests a call stack on a crash, then runs the registered tests.
 */
#include <gtest/gtest.h>

#include "support/TestSupport.h"

int main(int argc, char** argv) {
    loomwright::testing::printCallStackOnCrash();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
