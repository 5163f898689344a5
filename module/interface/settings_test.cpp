/*
 * Checks the rules that turn stored integers into settings, with a map standing in for the
 * registry. Most cases build a small map, pass it through ReadFrom and compare the resulting
 * fields; the last one records the names used by a read and a write and compares their order.
 */
#include "module/interface/settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Hands back the fallback for a name missing from the map, as a real store does, so each test
// lists only the values it cares about and the defaults fill the rest.
RttySettings ReadFrom(const std::map<std::string, int32_t>& stored) {
  return ReadRttySettings([&](const char* name, int32_t fallback) {
    auto it = stored.find(name);
    return it == stored.end() ? fallback : it->second;
  });
}

TEST(RttySettings, DefaultsWhenNothingIsStored) {
  RttySettings s = ReadFrom({});
  EXPECT_EQ(s.baud, 455);
  EXPECT_TRUE(s.polarity);
  EXPECT_FALSE(s.reverse);
  EXPECT_FALSE(s.twiddle);
  EXPECT_TRUE(s.twiddle2);
  EXPECT_EQ(s.bits, 5);
  EXPECT_EQ(s.gain, 0);
  EXPECT_EQ(s.country, 0);
  EXPECT_EQ(s.decoder, RxDecoder::kEngine);
  EXPECT_FALSE(s.unshiftOnSpace);
  EXPECT_TRUE(s.squelch);
}

TEST(RttySettings, BooleansAreTrueOnlyForExactlyOne) {
  struct Case {
    int32_t stored;
    bool expected;
  };
  // 2 and -1 are the telling cases: a plain nonzero test would read them as true.
  for (Case c : std::vector<Case>{{0, false}, {1, true}, {2, false}, {-1, false}}) {
    RttySettings s = ReadFrom({{"Polarity", c.stored},
                               {"Reverse", c.stored},
                               {"UnshiftOnSpace", c.stored},
                               {"Squelch", c.stored}});
    EXPECT_EQ(s.polarity, c.expected) << c.stored;
    EXPECT_EQ(s.reverse, c.expected) << c.stored;
    EXPECT_EQ(s.unshiftOnSpace, c.expected) << c.stored;
    EXPECT_EQ(s.squelch, c.expected) << c.stored;
  }
}

TEST(RttySettings, OnlyDecoderOneSelectsTheWeakSignalDecoder) {
  struct Case {
    int32_t stored;
    RxDecoder expected;
  };
  // 257 is 0x101, whose low byte is 1, so it would select the weak decoder if the value were
  // narrowed to a byte before the comparison.
  for (Case c : std::vector<Case>{{0, RxDecoder::kEngine},
                                  {1, RxDecoder::kWeak},
                                  {2, RxDecoder::kEngine},
                                  {-1, RxDecoder::kEngine},
                                  {257, RxDecoder::kEngine}}) {
    EXPECT_EQ(ReadFrom({{"Decoder", c.stored}}).decoder, c.expected) << c.stored;
  }
}

TEST(RttySettings, IdleFlagsExcludeEachOther) {
  struct Case {
    int32_t twiddle, twiddle2;
    bool mark, ltrs;
  };
  // Both flags are stored in each case because a missing Twiddle2 would default to 1 and clear
  // Twiddle.
  for (Case c : std::vector<Case>{{1, 1, false, true}, {1, 0, true, false}, {0, 0, false, false}}) {
    RttySettings s = ReadFrom({{"Twiddle", c.twiddle}, {"Twiddle2", c.twiddle2}});
    EXPECT_EQ(s.twiddle, c.mark);
    EXPECT_EQ(s.twiddle2, c.ltrs);
  }
}

TEST(RttySettings, IntegersAreTakenAsRead) {
  // Bits 6 and Country 12 lie outside the documented values yet must come through unchanged:
  // reading does no range check.
  RttySettings s = ReadFrom({{"Baud", 454}, {"Bits", 6}, {"Gain", -99}, {"Country", 12}});
  EXPECT_EQ(s.baud, 454);
  EXPECT_EQ(s.bits, 6);
  EXPECT_EQ(s.gain, -99);
  EXPECT_EQ(s.country, 12);
}

TEST(RttySettings, ReadAndWriteUseTheSameOrder) {
  std::vector<std::string> read, written;
  ReadRttySettings([&](const char* name, int32_t fallback) {
    read.push_back(name);
    return fallback;
  });
  // A fresh record is all zero and false, unlike the read defaults, so only the two fields set
  // below can be written as nonzero.
  RttySettings s;
  s.polarity = true;
  s.decoder = RxDecoder::kWeak;
  std::map<std::string, int32_t> stored;
  WriteRttySettings(s, [&](const char* name, int32_t value) {
    written.push_back(name);
    stored[name] = value;
    return true;
  });
  EXPECT_EQ(read,
            (std::vector<std::string>{"Baud", "Polarity", "Reverse", "Twiddle", "Twiddle2", "Bits",
                                      "Gain", "Country", "Decoder", "UnshiftOnSpace", "Squelch"}));
  EXPECT_EQ(written, read);
  EXPECT_EQ(stored["Polarity"], 1);
  EXPECT_EQ(stored["Reverse"], 0);
  EXPECT_EQ(stored["Decoder"], 1);
  EXPECT_EQ(stored["UnshiftOnSpace"], 0);
  // Squelch reads as 1 when missing, so this 0 shows that the record's own value is written.
  EXPECT_EQ(stored["Squelch"], 0);
}

}  // namespace
