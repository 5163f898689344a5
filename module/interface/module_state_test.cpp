// The module state in process, each test on a fresh state: the decode calls
// over the queues and the shift commands.
#include "module/interface/module_state.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "module/interface/qzmode.h"
#include "module/interface/settings.h"
#include "testing/round_trip.h"
#include "testing/test_processes.h"

namespace {

constexpr Shift L = Shift::Letters;
constexpr Shift F = Shift::Figures;

const char* Name(Shift s) {
  return s == L ? "letters" : "figures";
}

constexpr unsigned kA = 3;  // the code of A in ITA2

// The decode calls over a fresh state's queues, with characters pushed as
// the decoder's callbacks push them.
class Decode : public ::testing::Test {
 protected:
  void PushByte(unsigned value) { CharQueues::PushByteTo(&state_.Queues(), value); }
  void PushWord(unsigned value) { CharQueues::PushWordTo(&state_.Queues(), value); }

  ModuleState state_;
};

TEST_F(Decode, CallbacksFeedTheQueuesAndEmptyCallsDrainThem) {
  state_.Settings().bits = 8;
  for (char c : std::string("QUEUED")) PushByte(static_cast<unsigned char>(c));
  char16_t out[16];
  EXPECT_EQ(state_.DecodeW(nullptr, 0, out, 4), 4);
  EXPECT_EQ(std::u16string(out, 4), u"QUEU");
  const int16_t ignored[2] = {0, 0};
  EXPECT_EQ(state_.DecodeW(ignored, -3, out, 16), 2);  // no samples: only drains
  EXPECT_EQ(std::u16string(out, 2), u"ED");
  EXPECT_EQ(state_.DecodeW(nullptr, 0, out, 16), 0);
  EXPECT_EQ(state_.DecodeW(nullptr, 0, out, 16), 0);
}

TEST_F(Decode, ByteQueueOverflowInOneCall) {
  state_.Settings().bits = 8;
  for (int i = 0; i < 5000; ++i) PushByte('0' + i % 10);
  std::vector<char16_t> out(4096);
  EXPECT_EQ(state_.DecodeW(nullptr, 0, out.data(), 4096), 4096);
  EXPECT_EQ(out[4095], u'0' + 4095 % 10);
  EXPECT_EQ(state_.DecodeW(nullptr, 0, out.data(), 4096), 0);
}

TEST_F(Decode, AllMarkSixteenBitFramesStayInvisibleAfterSwitchingTo8) {
  state_.Settings().bits = 16;
  PushByte(0xFF);  // what the engine hands over for a 16-bit all-mark frame
  PushWord(0x0416);
  PushByte(0xFF);
  char16_t out[8];
  EXPECT_EQ(state_.DecodeW(nullptr, 0, out, 8), 1);
  EXPECT_EQ(out[0], u'\u0416');
  EXPECT_EQ(state_.DecodeW(nullptr, 0, out, 8), 0);
  // Idle in a byte framing too: consumed without a character.
  state_.Settings().bits = 8;
  PushByte('A');
  EXPECT_EQ(state_.DecodeW(nullptr, 0, out, 8), 1);
  EXPECT_EQ(out[0], u'A');
}

TEST_F(Decode, NarrowTwinCopiesBytesOrReportsMinusOne) {
  state_.Settings().bits = 8;
  for (unsigned b : {unsigned{'o'}, unsigned{'k'}, 0xE9u}) PushByte(b);
  char out[8] = {};
  EXPECT_EQ(state_.DecodeA(nullptr, 0, out, 8), 3);
  EXPECT_EQ(std::string(out, 3), "ok\xE9");
  EXPECT_EQ(state_.DecodeA(nullptr, 0, out, 8), 0);

  // A character above U+00FF has no byte: -1, with the bytes before it written.
  state_.Settings().bits = 16;
  for (unsigned w : {unsigned{'h'}, unsigned{'i'}, 0x3A9u, unsigned{'x'}}) PushWord(w);
  char narrow[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(state_.DecodeA(nullptr, 0, narrow, 8), -1);
  EXPECT_EQ(std::string(narrow, 2), "hi");
  EXPECT_EQ(state_.DecodeA(nullptr, 0, narrow, 8), 0);  // drained by that call

  // Capacity beyond a full queue, zero, negative or no buffer: nothing lost.
  for (unsigned w : {unsigned{'a'}, unsigned{'b'}}) PushWord(w);
  EXPECT_EQ(state_.DecodeA(nullptr, 0, nullptr, 8), 0);
  EXPECT_EQ(state_.DecodeA(nullptr, 0, narrow, 0), 0);
  EXPECT_EQ(state_.DecodeA(nullptr, 0, narrow, -2), 0);
  EXPECT_EQ(state_.DecodeA(nullptr, 0, narrow, INT_MAX), 2);
  EXPECT_EQ(std::string(narrow, 2), "ab");
}

TEST_F(Decode, NarrowTwinFailsOnNationalLettersAboveFF) {
  // Five-bit text in a variant whose letters lie above U+00FF.
  state_.Settings().bits = 5;
  int32_t country = -1;
  for (int32_t c = 0; c <= 9 && country < 0; ++c) {
    state_.Settings().country = c;
    state_.RxShift() = Shift::Letters;
    char16_t ch = 0;
    Shift shift = Shift::Letters;
    if (BaudotToText(kA, c, false, shift, &ch) && ch > 0xFF) country = c;
  }
  ASSERT_GE(country, 0) << "no variant with letters above U+00FF";
  state_.Settings().country = country;
  state_.RxShift() = Shift::Letters;
  PushByte(kA);
  char narrow[4];
  EXPECT_EQ(state_.DecodeA(nullptr, 0, narrow, 4), -1);
  state_.Settings().country = 0;
  state_.RxShift() = Shift::Letters;
  PushByte(kA);
  EXPECT_EQ(state_.DecodeA(nullptr, 0, narrow, 4), 1);
  EXPECT_EQ(narrow[0], 'A');
}

TEST(ModuleState, CommandFlipsOnlyForTheToolbarButton) {
  ModuleState state;
  for (unsigned other : {0u, 1u, 32770u, 32772u, 32771u + 0x10000u, 0xFFFF8003u, 0xFFFFFFFFu}) {
    for (Shift shift : {L, F}) {
      state.RxShift() = shift;
      EXPECT_EQ(state.Command(other), 0) << other;
      EXPECT_EQ(state.RxShift(), shift) << other;
    }
  }
  state.RxShift() = L;
  EXPECT_EQ(state.Command(QZ_TOOLBAR_COMMAND), 1);
  EXPECT_EQ(state.RxShift(), F);
  EXPECT_EQ(state.Command(QZ_TOOLBAR_COMMAND), 1);
  EXPECT_EQ(state.RxShift(), L);
}

TEST(ModuleState, ShiftFunctionSetsOrFlipsTheReceiveShift) {
  const struct {
    Shift from;
    int mode;
    Shift after;
  } cases[] = {{L, 1, L}, {F, 1, L},  {L, 2, F}, {F, 2, F},       {L, 0, F},
               {F, 3, L}, {L, -1, F}, {F, 4, L}, {L, INT_MIN, F}, {F, INT_MAX, L}};
  ModuleState state;
  for (const auto& c : cases) {
    state.RxShift() = c.from;
    state.ShiftFunction(c.mode);
    EXPECT_EQ(Name(state.RxShift()), Name(c.after))
        << "mode " << c.mode << " from " << Name(c.from);
  }
  EXPECT_EQ(state.TxShift(), L);  // the transmit shift is another state
}

// Two threads decoding at once break the host's side of the contract; still
// the module must neither hang (both waiting on the decode pool) nor mix the
// calls: of two overlapping calls one decodes its whole block and the other
// returns 0 at once, feeding nothing. Run in a child that a hang cannot
// outlast.
TEST(DecodeReentry, ASecondCallerMeanwhileGetsZeroAndFeedsNothing) {
  const int failures = qztest::InChild([] {
    alarm(60);
    ModuleState state;
    state.Init(ReadRttySettings([](const char*, int32_t fallback) { return fallback; }));
    std::u16string text;
    for (int i = 0; i < 8; ++i) text += u"THE QUICK BROWN FOX JUMPS 0123456789 ";
    // Idle before and after: every call decodes all of its block's text.
    const std::vector<int16_t> block = qztest::Encode(state, text);
    const int count = static_cast<int>(block.size());

    struct Call {
      int result = 0;
      std::u16string out;
    };
    constexpr int kCalls = 12;
    auto calls = [&](std::vector<Call>& made) {
      std::vector<char16_t> out(4096);
      for (int i = 0; i < kCalls; ++i) {
        const int r = state.DecodeW(block.data(), count, out.data(), 4096);
        made.push_back({r, std::u16string(out.data(), static_cast<size_t>(r > 0 ? r : 0))});
      }
    };
    std::vector<Call> a, b;
    std::thread other([&] { calls(b); });
    calls(a);
    other.join();

    qztest::ChildChecks c;
    int rejected = 0;
    for (const std::vector<Call>* made : {&a, &b}) {
      for (const Call& call : *made) {
        if (call.result == 0) {
          ++rejected;
        } else {
          c.Expect(call.out == text, "a call that decodes gives its block's whole text");
        }
      }
    }
    c.Expect(rejected > 0, "the calls overlapped and one of two got 0");
    c.Expect(rejected < 2 * kCalls, "some calls decoded");
    // Nothing of a rejected call was fed: the state decodes on cleanly.
    std::vector<char16_t> out(4096);
    const int r = state.DecodeW(block.data(), count, out.data(), 4096);
    c.Expect(std::u16string(out.data(), static_cast<size_t>(r > 0 ? r : 0)) == text,
             "a later call decodes its block as the first did");
    return c.failures();
  });
  EXPECT_EQ(failures, 0);
}

}  // namespace
