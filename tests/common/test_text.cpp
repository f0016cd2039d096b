/*
 * Checks that hex pads 0xAB with zeros to four digits.
 */
#include "common/text.h"
#include <gtest/gtest.h>
TEST(Text, Hex) { EXPECT_EQ(tempesta::text::hex(0xAB, 4), "00AB"); }
