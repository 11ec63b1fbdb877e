#include "fileio/format_version.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

TEST(FormatVersion, ComparesAtTheChangingVersion)
{
    FormatVersion const v109 { "1.09" };
    EXPECT_TRUE(v109.IsAtMost("1.09"));
    EXPECT_TRUE(v109.IsAtLeast("1.09"));
    EXPECT_FALSE(v109.IsOlderThan("1.09"));
    EXPECT_TRUE(v109.IsOlderThan("1.10"));
    EXPECT_FALSE(v109.IsAtLeast("1.10"));

    FormatVersion const v110 { "1.10" };
    EXPECT_FALSE(v110.IsAtMost("1.09"));
    EXPECT_TRUE(v110.IsAtLeast("1.09"));
}

TEST(FormatVersion, ComparesTextByteByByte)
{
    // A shorter text that is a prefix of the other comes first.
    EXPECT_TRUE(FormatVersion("1.1").IsOlderThan("1.10"));
    // Not numerically: "1.9" follows "1.12" as text.
    EXPECT_TRUE(FormatVersion("1.9").IsAtLeast("1.12"));
    // Bytes above 127 are greater than digits.
    EXPECT_TRUE(FormatVersion("1.\xB0").IsAtLeast("1.12"));
    EXPECT_TRUE(FormatVersion("").IsOlderThan("1.00"));
}

} // namespace
} // namespace nv
