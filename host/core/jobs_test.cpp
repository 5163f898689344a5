// The encode and decode jobs, driven through fixture modules.
#include <gtest/gtest.h>
#include <unistd.h>

#include "host/core/decode_job.h"
#include "host/core/encode_job.h"
#include "testing/bench_test_support.h"
#include "testing/failing_file.h"

namespace qz::bench {
namespace {

using qzbenchtest::Chunk;
using qzbenchtest::FixtureLog;
using qzbenchtest::FixtureSignal;
using qzbenchtest::ReadBytes;
using qzbenchtest::RecordingUi;
using qzbenchtest::SampleBytes;
using qzbenchtest::TempDir;
using qzbenchtest::U32At;
using qzbenchtest::Wave;
using Range = RecordingUi::Range;

// Runs whole encode and decode jobs against a fixture module and compares the traces they leave:
// the module's log of calls, the ranges, positions and text that RecordingUi collects, the
// messages shown, and the bytes of the files. A test binds a fixture first, since Calls reads the
// log that belongs to the path stored by Bind. The interface and message recorders keep adding up
// during a test, so tables of cases use fresh ones where earlier entries would disturb a
// comparison. The members are destroyed in reverse order, so the module goes before the directory
// it was loaded from.
class JobsTest : public ::testing::Test {
 protected:
  // A failed ASSERT here returns from this helper only; the test's body still runs on.
  void Bind(const char* fixture) {
    dir_.AddFixtures({fixture});
    path_ = dir_.File(fixture);
    ASSERT_TRUE(module_.Bind(path_));
  }
  // The fixture's calls since it was bound, without the InitQZMode.
  std::string Calls() const {
    const std::string log = FixtureLog(path_);
    // "init 8000" is 9 characters, and a space makes 10 before the next call. A log with nothing
    // after the init gives an empty string.
    return log.size() > 10 ? log.substr(10) : "";
  }

  TempDir dir_;
  std::string path_;
  BoundModule module_;
  RecordingUi ui_;
  RecordedMessages messages_;
};

// Joins with single spaces and none at either end, the way the log separates its calls.
std::string Repeat(const std::string& call, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += (s.empty() ? "" : " ") + call;
  return s;
}

TEST_F(JobsTest, EncodeSendsLeadInEachCharacterAndTail) {
  Bind("beta.so");
  const std::string wav = dir_.File("out.wav");
  EXPECT_EQ(RunEncodeJob(module_, wav, u"AB", ui_, messages_), JobResult::Done);

  EXPECT_EQ(Calls(),
            Repeat("idle 16000", 2) + " encode 65/1 encode 66/1 " + Repeat("idle 16000", 5));
  // Two lead-in blocks, two characters and five tail blocks make 9. The bar is set before each
  // block, so the last position is 8.
  EXPECT_EQ(ui_.ranges, (std::vector<Range>{{0, 9}}));
  EXPECT_EQ(ui_.positions, (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));

  const std::string bytes = ReadBytes(wav);
  // The fixture fills only 100 samples of each idle block, though offered 16000, and 10 per
  // character: 720 samples in all.
  const uint32_t samples = 7 * 100 + 2 * 10;
  ASSERT_EQ(bytes.size(), 46 + 2 * samples);
  // The header takes 46 bytes and the samples 1440, so the file has 1486 bytes; the size at offset
  // 4 is 1478 and the one at offset 42 is 1440.
  EXPECT_EQ(U32At(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(U32At(bytes, 42), bytes.size() - 46);
  // The two lead-in blocks fill samples 0 to 199, so the first character starts at 200 and the
  // second 10 later.
  EXPECT_EQ(qzbenchtest::SampleAt(bytes, 200), 'A');
  EXPECT_EQ(qzbenchtest::SampleAt(bytes, 210), 'B');
  EXPECT_TRUE(messages_.all.empty());
}

TEST_F(JobsTest, EncodeWithoutIdleSignalWritesOnlyTheCharacters) {
  Bind("noidle.so");
  const std::string wav = dir_.File("out.wav");
  EXPECT_EQ(RunEncodeJob(module_, wav, u"A\nB", ui_, messages_), JobResult::Done);
  // The line feed goes to the module as character 10 like any other; the job filters nothing.
  EXPECT_EQ(Calls(), "encode 65/1 encode 10/1 encode 66/1");
  EXPECT_EQ(ui_.ranges, (std::vector<Range>{{0, 3}}));
  EXPECT_EQ(ReadBytes(wav).size(), 46u + 2 * 30);
}

TEST_F(JobsTest, EncodeHoldsAnUnrulyModuleToTheBlock) {
  Bind("unruly.so");
  const std::string wav = dir_.File("out.wav");
  EXPECT_EQ(RunEncodeJob(module_, wav, u"A", ui_, messages_), JobResult::Done);
  // Two lead-in blocks, one character and five tail blocks make 8, each cut to 16000 samples of 2
  // bytes.
  EXPECT_EQ(ReadBytes(wav).size(), 46u + 2 * 8 * 16000);
}

TEST_F(JobsTest, EncodeReplacesAnExistingFileButNotForAnEmptyText) {
  Bind("beta.so");
  const std::string wav = dir_.File("out.wav");
  // Much longer than the new file's 1466 bytes, so any old content left behind the new would show
  // in the size.
  const std::string old(100000, 'x');
  dir_.Write("out.wav", old);
  EXPECT_EQ(RunEncodeJob(module_, wav, u"", ui_, messages_), JobResult::Ignored);
  EXPECT_EQ(RunEncodeJob(module_, "", u"A", ui_, messages_), JobResult::Ignored);
  EXPECT_EQ(ReadBytes(wav), old);
  EXPECT_EQ(RunEncodeJob(module_, wav, u"A", ui_, messages_), JobResult::Done);
  EXPECT_EQ(ReadBytes(wav).size(), 46u + 2 * (700 + 10));
}

TEST_F(JobsTest, EncodeReportsFilesThatCannotBeCreatedOrWritten) {
  Bind("beta.so");
  struct Case {
    std::string path;
    std::string message;
  };
  std::vector<Case> cases = {
      {dir_.File("missing/out.wav"), dir_.File("missing/out.wav") + " : No such file or directory"},
  };
  // Opening /dev/full succeeds and writing to it fails for lack of space, which reaches the write
  // error path; systems without the device skip the case.
  if (access("/dev/full", W_OK) == 0) {
    cases.push_back({"/dev/full", "/dev/full : No space left on device"});
  }
  for (const Case& c : cases) {
    RecordedMessages messages;
    EXPECT_EQ(RunEncodeJob(module_, c.path, u"AB", ui_, messages), JobResult::Failed);
    ASSERT_EQ(messages.all.size(), 1u) << c.path;
    EXPECT_EQ(messages.all[0].text, c.message);
    EXPECT_EQ(messages.all[0].icon, MessageIcon::Warning);
  }
}

TEST_F(JobsTest, NothingHappensWithoutACoder) {
  BoundModule none;
  // The input file exists, so only the missing decoder can be the reason for Ignored.
  dir_.Write("in.wav", Wave(Chunk("data", "")));
  EXPECT_EQ(RunEncodeJob(none, dir_.File("out.wav"), u"A", ui_, messages_), JobResult::Ignored);
  EXPECT_EQ(RunDecodeJob(none, dir_.File("in.wav"), ui_, messages_), JobResult::Ignored);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("out.wav")));
  EXPECT_EQ(ui_.cleared, 0);
}

TEST_F(JobsTest, DecodeBlocksAndProgressFollowTheDataChunk) {
  Bind("beta.so");
  struct Case {
    size_t samples;
    int blockBytes;
    std::string calls;
    std::vector<int64_t> positions;
  };
  constexpr int kLong = kLongDecodeBlockBytes;
  // For 20000 samples, 40000 bytes, the bar follows the bytes read: 16000, 32000, 40000. The drain
  // then sets 56001, one beyond the range, and finally its end, 40000 + 16000 = 56000. An empty
  // chunk has no blocks but is still drained.
  const Case cases[] = {
      {8000, kDecodeBlockBytes, "decode 8000 drain 0", {16000, 32001, 32000}},
      {20000,
       kDecodeBlockBytes,
       "decode 8000 decode 8000 decode 4000 drain 0",
       {16000, 32000, 40000, 56001, 56000}},
      {0, kDecodeBlockBytes, "drain 0", {16001, 16000}},
      // The command line's blocks.
      {300000,
       kLong,
       "decode 131072 decode 131072 decode 37856 drain 0",
       {kLong, 2 * kLong, 600000, 600001 + kLong, 600000 + kLong}},
  };
  for (const Case& c : cases) {
    // Binding again starts a new log, so Calls shows this case alone.
    ASSERT_TRUE(module_.Bind(path_));
    RecordingUi ui;
    const std::u16string sent = c.samples ? u"HI" : u"";
    dir_.Write("in.wav", Wave(Chunk("data", SampleBytes(FixtureSignal(sent, c.samples)))));
    EXPECT_EQ(RunDecodeJob(module_, dir_.File("in.wav"), ui, messages_, nullptr, c.blockBytes),
              JobResult::Done);
    EXPECT_EQ(ui.cleared, 1);
    const int64_t size = 2 * static_cast<int64_t>(c.samples);
    EXPECT_EQ(ui.ranges, (std::vector<Range>{{0, size + c.blockBytes}}));
    EXPECT_EQ(ui.positions, c.positions) << c.samples;
    EXPECT_EQ(ui.text, sent);
    EXPECT_EQ(Calls(), c.calls);
  }
}

TEST_F(JobsTest, DecodeDrainsMoreThanOneBufferfulOverSeveralCalls) {
  Bind("beta.so");
  const std::u16string sent(5000, u'E');
  dir_.Write("in.wav", Wave(Chunk("data", SampleBytes(FixtureSignal(sent, 5000)))));
  EXPECT_EQ(RunDecodeJob(module_, dir_.File("in.wav"), ui_, messages_), JobResult::Done);
  EXPECT_EQ(ui_.text, sent);
  // All 5000 samples fit in one block of 8000, but one call hands out at most 4096 characters; the
  // other 904 come from the drain.
  ASSERT_EQ(ui_.pieces.size(), 2u);
  EXPECT_EQ(ui_.pieces[0].size(), 4096u);
}

TEST_F(JobsTest, DecodeTakesEveryDataChunkAndStopsAtTheFileEnd) {
  Bind("beta.so");
  // The second chunk claims more than the file holds and ends on an odd byte.
  const std::string second = SampleBytes(FixtureSignal(u"YZ", 2)) + "\x01";
  dir_.Write("in.wav", Wave(Chunk("data", SampleBytes(FixtureSignal(u"WX", 2))) +
                            Chunk("LIST", std::string(9000, 'l')) + Chunk("data", second, 1000)));
  EXPECT_EQ(RunDecodeJob(module_, dir_.File("in.wav"), ui_, messages_), JobResult::Done);
  EXPECT_EQ(ui_.text, u"WXYZ");
  // The range follows the size a chunk claims, 4 + 16000 and 1000 + 16000, even though the second
  // holds only 5 bytes.
  EXPECT_EQ(ui_.ranges, (std::vector<Range>{{0, 16004}, {0, 17000}}));
  // Those 5 bytes make two whole samples; the odd byte never reaches the decoder.
  EXPECT_EQ(Calls(), "decode 2 drain 0 decode 2 drain 0");
  EXPECT_TRUE(messages_.all.empty());
}

TEST_F(JobsTest, DecodeEndsAtOnceWhenAskedTo) {
  Bind("beta.so");
  dir_.Write("in.wav", Wave(Chunk("data", SampleBytes(FixtureSignal(u"Q", 16000)))));
  ui_.goOnFor = 1;
  EXPECT_EQ(RunDecodeJob(module_, dir_.File("in.wav"), ui_, messages_), JobResult::Ended);
  // Being asked to end skips both the second block and the drain, unlike a read error, but text
  // already decoded stays in the panel.
  EXPECT_EQ(Calls(), "decode 8000");
  EXPECT_EQ(ui_.text, u"Q");
}

TEST_F(JobsTest, DecodeEndsTheWalkAtAReadErrorAfterTheDrain) {
  Bind("beta.so");
  const std::string file = Wave(Chunk("data", SampleBytes(FixtureSignal(u"AB", 8000)) +
                                                  SampleBytes(FixtureSignal(u"CD", 8000))) +
                                Chunk("data", SampleBytes(FixtureSignal(u"EF", 2))));
  // Reads fail 100 bytes into the second block: its 50 samples are decoded,
  // the module is drained, and the second chunk is never read.
  qztest::FailingFile f = qztest::FailingAfter(file, 46 + 16000 + 100);
  ASSERT_TRUE(f);
  std::string reason;
  // The stream is already open, so "in.wav" only names it in the reason and no such file is
  // needed.
  EXPECT_EQ(DecodeOpenFile(module_, "in.wav", f.get(), ui_, messages_, &reason),
            JobResult::Stopped);
  EXPECT_EQ(reason, "in.wav : Input/output error");
  EXPECT_EQ(ui_.text, u"ABCD");
  EXPECT_EQ(Calls(), "decode 8000 decode 50 drain 0");
  EXPECT_TRUE(messages_.all.empty());
}

TEST_F(JobsTest, SurrogatePairSplitAcrossDecoderCallsArrivesWhole) {
  Bind("beta.so");
  // The fixture hands out each block's characters at once: the pair's halves
  // come from the last sample of one block and the first of the next. A
  // first half with no second at the very end shows as U+FFFD.
  std::vector<int16_t> samples(8001, 0);
  // The value does not fit a signed sample and is stored as -10179; the same 16 bits come back out
  // as the character.
  samples[7999] = static_cast<int16_t>(0xD83D);
  samples[8000] = static_cast<int16_t>(0xDE00);
  samples.push_back(static_cast<int16_t>(0xD83D));
  dir_.Write("in.wav", Wave(Chunk("data", SampleBytes(samples))));
  EXPECT_EQ(RunDecodeJob(module_, dir_.File("in.wav"), ui_, messages_), JobResult::Done);
  EXPECT_EQ(ui_.text, u"\U0001F600\uFFFD");
  // The first half is held back until its partner arrives, so no piece ends inside a pair.
  EXPECT_EQ(ui_.pieces, (std::vector<std::u16string>{u"\U0001F600", u"\uFFFD"}));
}

TEST_F(JobsTest, DecodeReportsWhatItCannotRead) {
  Bind("beta.so");
  struct Case {
    std::string bytes;  // empty: no file at all
    JobResult result;
    std::string message;
    MessageIcon icon;
  };
  std::string stereo = Wave("");
  // Byte 22 is the low byte of the channel count in the WAV header.
  stereo[22] = 2;
  const Case cases[] = {
      {"", JobResult::Failed, dir_.File("in.wav") + " : No such file or directory",
       MessageIcon::Warning},
      {"RIFF\x04\0\0\0JUNK", JobResult::Failed, "Not a WAVE file!", MessageIcon::Warning},
      {stereo, JobResult::Failed, "Not a Mono file!", MessageIcon::None},
      {"plain text", JobResult::Stopped, "", MessageIcon::None},
  };
  for (const Case& c : cases) {
    // The case without a file must not find the one written by an earlier case.
    std::filesystem::remove(dir_.File("in.wav"));
    if (!c.bytes.empty()) dir_.Write("in.wav", c.bytes);
    RecordingUi ui;
    ui.text = u"old text";
    RecordedMessages messages;
    EXPECT_EQ(RunDecodeJob(module_, dir_.File("in.wav"), ui, messages), c.result);
    // The panel is emptied before the file is opened, so even a file that cannot be opened clears
    // the old text.
    EXPECT_EQ(ui.text, u"");
    if (c.message.empty()) {
      EXPECT_TRUE(messages.all.empty());
    } else {
      ASSERT_EQ(messages.all.size(), 1u) << c.message;
      EXPECT_EQ(messages.all[0].text, c.message);
      EXPECT_EQ(messages.all[0].icon, c.icon);
    }
  }
}

}  // namespace
}  // namespace qz::bench
