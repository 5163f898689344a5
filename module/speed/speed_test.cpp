/*
 * Pins both baud-code conversions to exact values: a table walks the offered speeds in their
 * listed order, then a second test probes zero, negative and extreme codes.
 */
#include "module/speed/speed.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using qzspeed::BitTiming;
using qzspeed::BitTimingFor;
using qzspeed::FrameLengths;
using qzspeed::FrameLengthsFor;

TEST(Speed, EveryOfferedSpeedHasBothRules) {
  struct Case {
    int32_t code;
    FrameLengths frame;
    BitTiming timing;
  };
  // 375 runs at rate 37: 40000 % 37 is 3, and 30 < 37 accepts k = 5.
  const Case cases[] = {
      {375, {214, 320}, {5, 1081, 540}}, {450, {178, 267}, {9, 1600, 800}},
      {455, {176, 264}, {9, 1600, 800}}, {500, {160, 240}, {1, 160, 80}},
      {569, {141, 211}, {7, 1000, 500}}, {742, {108, 162}, {10, 1081, 540}},
      {1500, {54, 80}, {3, 160, 80}},    {3000, {27, 40}, {3, 80, 40}},
  };
  ASSERT_EQ(std::size(cases), qzspeed::kBaudCodes.size());
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(qzspeed::kBaudCodes[i], c.code);
    EXPECT_EQ(FrameLengthsFor(c.code), c.frame) << c.code;
    // Stops here on an empty result, which the next line would dereference.
    ASSERT_TRUE(BitTimingFor(c.code).has_value()) << c.code;
    EXPECT_EQ(*BitTimingFor(c.code), c.timing) << c.code;
  }
}

TEST(Speed, CodesOutsideTheOfferedOnesStayDefined) {
  for (int32_t code : {0, -1, -4550, INT_MIN}) {
    EXPECT_EQ(FrameLengthsFor(code), (FrameLengths{0, 0})) << code;
  }
  EXPECT_EQ(FrameLengthsFor(1), (FrameLengths{80000, 120000}));
  EXPECT_EQ(FrameLengthsFor(INT_MAX), (FrameLengths{1, 1}));

  for (int32_t code : {9, 1, 0, -1, -4550, INT_MIN}) {
    EXPECT_FALSE(BitTimingFor(code).has_value()) << code;
  }
  EXPECT_EQ(*BitTimingFor(10), (BitTiming{1, 8000, 4000}));
  // Rate 214748364 exceeds 10 * 8000, so k = 1 passes at once, and 8000 / rate truncates to 0.
  EXPECT_EQ(*BitTimingFor(INT_MAX), (BitTiming{1, 0, 0}));  // no crash, just no usable clock
}

}  // namespace
