// Checked 16-bit steps and bounds-checked arrays raise faults instead of wrapping.
#include "game/checked.h"

#include <gtest/gtest.h>

using game::add16;
using game::BoundedArray;
using game::step16;
using platform::Fault;

// 32766 + 1 and -32767 - 1 land exactly on the two ends of the 16-bit range, so a check that is
// one too strict fails here.
TEST(Checked, SumsInsideTheRangeAreExact) {
    const struct {
        std::int16_t a, b, sum;
    } cases[] = {{1, 1, 2}, {32766, 1, 32767}, {-32767, -1, -32768}, {-5, 10, 5}, {0, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(add16(c.a, c.b), c.sum) << c.a << " + " << c.b;
    }
}

TEST(Checked, SumsLeavingTheRangeAreOverflowFaults) {
    // The first two sums miss the range by one; 20000 + 20000 = 40000 would wrap to -25536.
    const struct { std::int16_t a, b; } cases[] = {{32767, 1}, {-32768, -1}, {20000, 20000}};
    for (const auto& c : cases) {
        try {
            add16(c.a, c.b);
            // Reached only if nothing was thrown; the failure is recorded and the remaining rows
            // still run.
            ADD_FAILURE() << c.a << " + " << c.b << " did not fault";
        } catch (const Fault& fault) {
            EXPECT_NE(fault.description().find("Overflow"), std::string::npos);
        }
    }
}

// The range check has to come before the store, or the caller's counter would already be changed
// when the fault arrives.
TEST(Checked, AFailedStepLeavesTheCounterAsItWas) {
    std::int16_t counter = 32767;
    EXPECT_THROW(step16(counter), Fault);
    EXPECT_EQ(counter, 32767);
}

TEST(Checked, ArrayAcceptsItsBoundsAndRejectsTheirNeighbours) {
    BoundedArray<std::int16_t, 0, 36> array;
    array(0) = 7;
    array(36) = 9;
    EXPECT_EQ(array(0), 7);
    EXPECT_EQ(array(36), 9);
    for (const int index : {-1, 37, 1000}) {
        try {
            array(index) = 1;
            ADD_FAILURE() << "index " << index << " did not fault";
        } catch (const Fault& fault) {
            // The fault must name the rejected index, such as 37, the first one past the upper
            // bound.
            EXPECT_NE(fault.description().find(std::to_string(index)), std::string::npos);
        }
    }
}
