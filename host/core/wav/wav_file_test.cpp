// Tests of the WAV writer and of the reader's walk over good and bad files.
#include "host/core/wav/wav_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/core/wav/wav_catalogue.h"
#include "testing/failing_file.h"

namespace {

using namespace qz::wav;
using namespace qz::wav::catalogue;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File FileHolding(const std::string& bytes) {
  File f(std::tmpfile());
  if (f && !bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f.get());
  if (f) std::rewind(f.get());
  return f;
}

std::string Contents(std::FILE* f) {
  std::rewind(f);
  std::string bytes;
  char piece[4096];
  size_t n;
  while ((n = std::fread(piece, 1, sizeof piece, f)) > 0) bytes.append(piece, n);
  return bytes;
}

// Reads a data chunk as the decode job does: in blocks, until the declared
// size is used up or the file ends.
std::string ReadChunk(std::FILE* f, uint32_t size) {
  std::string bytes;
  char block[16000];
  uint32_t left = size;
  while (left > 0) {
    const size_t want = left < sizeof block ? left : sizeof block;
    const size_t got = std::fread(block, 1, want, f);
    if (got == 0) break;
    bytes.append(block, got);
    left -= static_cast<uint32_t>(got);
  }
  return bytes;
}

const char* Name(WalkEvent e) {
  switch (e) {
    case WalkEvent::Data:
      return "Data";
    case WalkEvent::End:
      return "End";
    case WalkEvent::Stopped:
      return "Stopped";
    case WalkEvent::Refused:
      return "Refused";
  }
  return "?";
}

void ExpectWalk(std::FILE* f, const std::vector<Step>& walk, const std::string& what) {
  Reader reader(f);
  for (size_t i = 0; i < walk.size(); ++i) {
    const Step& want = walk[i];
    const WalkStep got = reader.Next();
    ASSERT_EQ(Name(got.event), std::string(Name(want.event))) << what << ", step " << i;
    if (got.event == WalkEvent::Data) {
      EXPECT_EQ(got.dataSize, want.dataSize) << what << ", step " << i;
      EXPECT_EQ(ReadChunk(f, got.dataSize), want.bytes) << what << ", step " << i;
    }
    if (got.event == WalkEvent::Refused || got.event == WalkEvent::Stopped) {
      EXPECT_EQ(got.message, want.message) << what;
    }
    if (got.event == WalkEvent::Stopped) {
      EXPECT_EQ(static_cast<int>(got.cause), static_cast<int>(want.cause)) << what;
    }
  }
  // The walk stays over once it has ended.
  const WalkStep again = reader.Next();
  EXPECT_EQ(Name(again.event), std::string(Name(walk.back().event))) << what << ", repeated";
}

TEST(WavReader, Catalogue) {
  for (const Case& c : Cases()) {
    File f = FileHolding(c.file);
    ASSERT_TRUE(f);
    ExpectWalk(f.get(), c.walk, c.name);
  }
}

TEST(WavReader, AReadErrorIsNeverTheEndOfTheFile) {
  // Reads fail from these offsets on: in the RIFF id, the RIFF size, the form
  // type, a chunk header, the format fields, the rest of the format chunk,
  // the first and a later piece of a skipped chunk, the header after it.
  const std::string list(20000, 'L');
  const std::string file = Riff(Fmt18() + Chunk("LIST", list) + Chunk("data", SampleBytes(4)));
  for (size_t good : {0, 2, 6, 10, 14, 25, 37, 50, 46 + 8000 + 5, 46 + 20000 + 2}) {
    SCOPED_TRACE(good);
    qztest::FailingFile f = qztest::FailingAfter(file, good);
    ASSERT_TRUE(f);
    Reader reader(f.get());
    const WalkStep step = reader.Next();
    EXPECT_EQ(Name(step.event), std::string("Stopped"));
    EXPECT_EQ(static_cast<int>(step.cause), static_cast<int>(StopCause::ReadError));
    EXPECT_EQ(step.message, std::strerror(EIO));
  }
}

TEST(WavReader, NoFileIsASilentStop) {
  Reader reader(nullptr);
  EXPECT_EQ(reader.Next().event, WalkEvent::Stopped);
}

TEST(WavWriter, WritesTheFixedLayoutAndPatchesTheSizes) {
  // Sample counts, written in blocks of these sizes; the last run fills a
  // piece exactly, then crosses piece boundaries within blocks.
  const size_t piece = Writer::kPieceBytes / 2;
  const std::vector<std::vector<size_t>> runs = {
      {}, {0}, {1}, {3, 0, 2}, {5000, 16000, 7}, {piece, 1, piece - 1, 2 * piece + 3}};
  for (const std::vector<size_t>& blocks : runs) {
    File f(std::tmpfile());
    ASSERT_TRUE(f);
    Writer w(f.get());
    ASSERT_TRUE(w.Start());
    std::fflush(f.get());
    const std::string header = Contents(f.get());
    ASSERT_EQ(header.size(), 46u);
    EXPECT_EQ(header.substr(4, 4), U32(26));  // placeholders until finished
    EXPECT_EQ(header.substr(42, 4), U32(0));
    std::fseek(f.get(), 0, SEEK_END);

    size_t total = 0;
    for (size_t n : blocks) total += n;
    const std::string samples = SampleBytes(total);
    std::vector<int16_t> values(total);
    for (size_t i = 0; i < total; ++i) {
      values[i] = static_cast<int16_t>(static_cast<uint8_t>(samples[2 * i]) |
                                       static_cast<uint8_t>(samples[2 * i + 1]) << 8);
    }
    size_t at = 0;
    for (size_t n : blocks) {
      EXPECT_TRUE(w.Append(values.data() + at, n));
      at += n;
    }
    EXPECT_EQ(w.dataBytes(), 2 * total);
    ASSERT_TRUE(w.Finish());
    EXPECT_TRUE(w.ok());

    const std::string bytes = Contents(f.get());
    const std::string what = std::to_string(total) + " samples";
    ASSERT_EQ(bytes.size(), 46 + 2 * total) << what;
    EXPECT_EQ(bytes.substr(4, 4), U32(static_cast<uint32_t>(bytes.size() - 8))) << what;
    EXPECT_EQ(bytes.substr(42, 4), U32(static_cast<uint32_t>(bytes.size() - 46))) << what;
    EXPECT_EQ(bytes, Riff(Fmt18() + Chunk("data", samples))) << what;
    std::rewind(f.get());
    ExpectWalk(f.get(), {Data(samples), kEnd}, what + " read back");
  }
}

TEST(WavWriter, FailedWritesAreReported) {
  // A stream opened for reading takes no header.
  File readOnly(std::fopen("/dev/null", "rb"));
  ASSERT_TRUE(readOnly);
  Writer w(readOnly.get());
  EXPECT_FALSE(w.Start());
  EXPECT_FALSE(w.ok());
  const int16_t s[2] = {1, 2};
  EXPECT_FALSE(w.Append(s, 2));
  EXPECT_FALSE(w.Finish());

  // A full device takes the buffered bytes and fails when they reach it.
  File full(std::fopen("/dev/full", "wb"));
  if (!full) GTEST_SKIP() << "no /dev/full";
  Writer f(full.get());
  f.Start();
  f.Append(s, 2);
  EXPECT_FALSE(f.Finish());
  EXPECT_FALSE(f.ok());

  // A piece that fills is written then, and its failure is the block's.
  File full2(std::fopen("/dev/full", "wb"));
  ASSERT_TRUE(full2);
  Writer g(full2.get());
  ASSERT_TRUE(g.Start());
  const std::vector<int16_t> block(Writer::kPieceBytes / 2);
  EXPECT_FALSE(g.Append(block.data(), block.size()));
  EXPECT_FALSE(g.ok());

  Writer none(nullptr);
  EXPECT_FALSE(none.Start());
}

TEST(WavWriter, RefusesABlockTheSizesCannotHold) {
  File f(std::tmpfile());
  ASSERT_TRUE(f);
  Writer w(f.get());
  ASSERT_TRUE(w.Start());
  const int16_t s[4] = {1, 2, 3, 4};
  ASSERT_TRUE(w.Append(s, 4));
  // Two billion samples would wrap the 32-bit sizes; the block is never read.
  errno = 0;
  EXPECT_FALSE(w.Append(s, size_t{1} << 31));
  EXPECT_EQ(errno, EFBIG);
  EXPECT_FALSE(w.ok());
  EXPECT_EQ(w.dataBytes(), 8u);
  std::fflush(f.get());
  EXPECT_EQ(Contents(f.get()).size(), 54u);
}

}  // namespace
