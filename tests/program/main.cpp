#include <gtest/gtest.h>

#include "core/support/HeapPages.h"
#include "support/TestSupport.h"

// The tests of what only the program's own process shows: its main sets up the allocator
// before anything else, and so does this one.
int main(int argc, char** argv) {
    loomwright::HeapPages::configureAllocator();
    loomwright::testing::printCallStackOnCrash();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
