/*
 * Compares the two channels separately, reporting each one's count of differing frames and the
 * first such frame without stopping at the first failing channel.
 */
#include <gtest/gtest.h>

#include "FormatScene.hpp"

namespace hollowtap::formats {

void expectSameBits(const Rendering& expected, const Rendering& actual)
{
    const BitComparison left = compareBits(expected.left, actual.left);
    const BitComparison right = compareBits(expected.right, actual.right);
    EXPECT_EQ(left.differing, 0u) << "left channel, first at frame " << left.first;
    EXPECT_EQ(right.differing, 0u) << "right channel, first at frame " << right.first;
}

} // namespace hollowtap::formats
