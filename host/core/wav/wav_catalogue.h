// A catalogue of small WAV files, good and bad, with the walk each must give.
// Shared by the reader's tests and the fuzzer's seed corpus.
#ifndef QZ_HOST_WAV_WAV_CATALOGUE_H
#define QZ_HOST_WAV_WAV_CATALOGUE_H

#include <cstdint>
#include <string>
#include <vector>

#include "host/core/wav/wav_file.h"

namespace qz::wav::catalogue {

inline std::string U16(uint16_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
inline std::string U32(uint32_t v) {
  return U16(static_cast<uint16_t>(v)) + U16(static_cast<uint16_t>(v >> 16));
}

// A chunk whose declared size is the body's unless given.
inline std::string Chunk(const std::string& id, const std::string& body) {
  return id + U32(static_cast<uint32_t>(body.size())) + body;
}
inline std::string ChunkClaiming(const std::string& id, uint32_t size, const std::string& body) {
  return id + U32(size) + body;
}

// The 16 PCM fields of a format chunk.
inline std::string PcmFields(uint16_t tag = 1, uint16_t channels = 1, uint32_t rate = 8000,
                             uint16_t bits = 16) {
  const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  return U16(tag) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) + U16(bits);
}
// The 18-byte format chunk the writer produces.
inline std::string Fmt18() {
  return Chunk("fmt ", PcmFields() + U16(0));
}

inline std::string Riff(const std::string& body) {
  return "RIFF" + U32(static_cast<uint32_t>(4 + body.size())) + "WAVE" + body;
}

// Samples 1, -2, 3, ... as little-endian bytes.
inline std::string SampleBytes(size_t count) {
  std::string bytes;
  for (size_t i = 0; i < count; ++i) {
    const int v = (i % 2 ? -1 : 1) * static_cast<int>(i + 1);
    bytes += U16(static_cast<uint16_t>(v));
  }
  return bytes;
}

// One expected step; for Data, the bytes the caller can read from the chunk
// (fewer than declared when the file ends first).
struct Step {
  WalkEvent event;
  uint32_t dataSize = 0;
  std::string message = {};  // Refused and Stopped
  std::string bytes = {};
  StopCause cause = StopCause::NotRiff;  // Stopped
};

struct Case {
  std::string name;  // also the seed file's name
  std::string file;
  std::vector<Step> walk;
};

inline Step Data(const std::string& bytes) {
  return {WalkEvent::Data, static_cast<uint32_t>(bytes.size()), {}, bytes};
}
inline Step Refused(const char* message) {
  return {WalkEvent::Refused, 0, message, {}};
}
inline const Step kEnd{WalkEvent::End};
// Not a RIFF/WAVE file at all.
inline const Step kNotRiff{WalkEvent::Stopped, 0, kNotWave};
// The chunk whose header is at `offset` runs past the end of the file; an
// empty id: the header itself is cut short.
inline Step PastTheEnd(const std::string& id, long offset) {
  const std::string what = id.empty() ? "chunk header" : "chunk \"" + id + "\"";
  return {WalkEvent::Stopped,
          0,
          what + " at offset " + std::to_string(offset) + " runs past the end of the file",
          {},
          StopCause::PastTheEnd};
}

inline std::vector<Case> Cases() {
  const std::string s4 = SampleBytes(4);
  const std::string s3 = SampleBytes(3);
  const std::string list(8001, 'L');
  const std::string fact(16000, 'F');
  return {
      // The header.
      {"empty", "", {kNotRiff}},
      {"short_id", "RIF", {kNotRiff}},
      {"wrong_id", "RIFX" + U32(4) + "WAVE", {kNotRiff}},
      {"riff_only", "RIFF", {kNotRiff}},
      {"riff_size_cut", "RIFF\x04", {Refused(kNotWave)}},
      {"no_form", "RIFF" + U32(4), {Refused(kNotWave)}},
      {"form_cut", "RIFF" + U32(4) + "WAV", {Refused(kNotWave)}},
      {"wrong_form", "RIFF" + U32(4) + "AVI ", {Refused(kNotWave)}},
      {"no_chunks", Riff(""), {kEnd}},
      {"fmt_only", Riff(Fmt18()), {kEnd}},
      // The format fields, tested in file order.
      {"float", Riff(Chunk("fmt ", PcmFields(3, 1, 8000, 32))), {Refused(kNotPcm)}},
      {"extensible",
       Riff(Chunk("fmt ", PcmFields(0xFFFE) + U16(22) + std::string(22, '\0'))),
       {Refused(kNotPcm)}},
      {"float_stereo", Riff(Chunk("fmt ", PcmFields(3, 2, 8000, 32))), {Refused(kNotPcm)}},
      {"stereo", Riff(Chunk("fmt ", PcmFields(1, 2))), {Refused(kNotMono)}},
      {"stereo_8bit", Riff(Chunk("fmt ", PcmFields(1, 2, 8000, 8))), {Refused(kNotMono)}},
      {"rate_11025", Riff(Chunk("fmt ", PcmFields(1, 1, 11025))), {Refused(kNot8000Hz)}},
      {"rate_8001_8bit", Riff(Chunk("fmt ", PcmFields(1, 1, 8001, 8))), {Refused(kNot8000Hz)}},
      {"bits_8", Riff(Chunk("fmt ", PcmFields(1, 1, 8000, 8))), {Refused(kNot16Bit)}},
      {"bits_24", Riff(Chunk("fmt ", PcmFields(1, 1, 8000, 24))), {Refused(kNot16Bit)}},
      // Format chunks too short to hold the fields.
      {"fmt_declares_14",
       Riff(ChunkClaiming("fmt ", 14, PcmFields().substr(0, 14)) + Chunk("data", s4)),
       {Refused(kFormatIncomplete)}},
      {"fmt_declares_0",
       Riff(ChunkClaiming("fmt ", 0, "") + PcmFields() + Chunk("data", s4)),
       {Refused(kFormatIncomplete)}},
      {"file_ends_in_fmt",
       Riff(ChunkClaiming("fmt ", 18, PcmFields().substr(0, 9))),
       {Refused(kFormatIncomplete)}},
      {"file_ends_in_fmt_after_bad_field",
       Riff(ChunkClaiming("fmt ", 16, PcmFields(1, 2).substr(0, 5))),
       {Refused(kNotMono)}},
      // Accepted format chunks.
      {"writer_layout", Riff(Fmt18() + Chunk("data", s4)), {Data(s4), kEnd}},
      {"no_samples", Riff(Fmt18() + Chunk("data", "")), {Data(""), kEnd}},
      {"fmt_16", Riff(Chunk("fmt ", PcmFields()) + Chunk("data", s4)), {Data(s4), kEnd}},
      {"fmt_with_surplus",
       Riff(Chunk("fmt ", PcmFields() + "surplus!") + Chunk("data", s4)),
       {Data(s4), kEnd}},
      // Sizes far beyond the file.
      {"huge_list",
       Riff(Fmt18() + ChunkClaiming("LIST", 0xFFFFFFFF, "abc")),
       {PastTheEnd("LIST", 38)}},
      {"huge_fmt",
       Riff(ChunkClaiming("fmt ", 0xFFFFFFFF, PcmFields() + "xy")),
       {PastTheEnd("fmt ", 12)}},
      {"huge_data",
       Riff(Fmt18() + ChunkClaiming("data", 0xFFFFFFFF, s3)),
       {{WalkEvent::Data, 0xFFFFFFFF, {}, s3}, kEnd}},
      {"data_cut",
       Riff(Fmt18() + ChunkClaiming("data", 8, s3) + "\x07"),
       {{WalkEvent::Data, 8, {}, s3 + "\x07"}, kEnd}},
      // Odd sizes are followed exactly: no pad byte.
      {"odd_list_no_pad",
       Riff(Fmt18() + Chunk("LIST", "abc") + Chunk("data", s4)),
       {Data(s4), kEnd}},
      // A pad byte after it shifts the next header by one: its id is read as
      // a zero byte and "dat".
      {"odd_list_padded",
       Riff(Fmt18() + Chunk("LIST", "abc") + std::string(1, '\0') + Chunk("data", s4)),
       {PastTheEnd("\\x00dat", 49)}},
      {"odd_data_then_data",
       Riff(Fmt18() + Chunk("data", s3 + "x") + Chunk("data", s4)),
       {Data(s3 + "x"), Data(s4), kEnd}},
      // Chunk order and other chunks.
      {"data_before_fmt",
       Riff(Chunk("data", s4) + Chunk("fmt ", PcmFields(1, 2))),
       {Data(s4), Refused(kNotMono)}},
      {"no_fmt", Riff(Chunk("data", s4)), {Data(s4), kEnd}},
      {"big_list_and_fact",
       Riff(Chunk("LIST", list) + Fmt18() + Chunk("fact", fact) + Chunk("data", s4)),
       {Data(s4), kEnd}},
      {"big_list_cut_in_last_piece",
       Riff(Fmt18() + ChunkClaiming("LIST", 8001, list.substr(0, 8000))),
       {PastTheEnd("LIST", 38)}},
      {"big_list_cut_in_first_piece",
       Riff(Fmt18() + ChunkClaiming("LIST", 8001, list.substr(0, 100))),
       {PastTheEnd("LIST", 38)}},
      {"list_cut", Riff(Fmt18() + ChunkClaiming("LIST", 10, "abcde")), {PastTheEnd("LIST", 38)}},
      {"several_data",
       Riff(Fmt18() + Chunk("data", s4) + Chunk("fact", "abcd") + Chunk("data", s3 + "z")),
       {Data(s4), Data(s3 + "z"), kEnd}},
      // Chunk headers cut off by the end of the file.
      {"trailing_bytes", Riff(Fmt18() + Chunk("data", s4) + "da"), {Data(s4), PastTheEnd("", 54)}},
      {"data_size_cut", Riff(Fmt18() + "data\x04"), {PastTheEnd("data", 38)}},
  };
}

}  // namespace qz::wav::catalogue

#endif
