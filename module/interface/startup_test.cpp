// Start-up, user data and unloading, black-box through the loaded module.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "module/interface/qzmode.h"
#include "platform/registry/registry.h"
#include "testing/loaded_module.h"
#include "testing/test_processes.h"

namespace {

namespace reg = qz::registry;
using Bytes = std::vector<uint8_t>;

constexpr const char* kSection = "Software\\Korvalin\\QZMode\\RTTY";
constexpr int kBlock = 16000;

// The module with the exports these tests call.
struct Module {
  qztest::LoadedModule lib;
  PFN_InitQZMode init = lib.Get<PFN_InitQZMode>("InitQZMode");
  PFN_GetQZTwiddle twiddle = lib.Get<PFN_GetQZTwiddle>("GetQZTwiddle");
  PFN_EncodeQZDataW encode = lib.Get<PFN_EncodeQZDataW>("EncodeQZDataW");
  PFN_DecodeQZDataW decode = lib.Get<PFN_DecodeQZDataW>("DecodeQZDataW");
  PFN_SaveQZUserData save = lib.Get<PFN_SaveQZUserData>("SaveQZUserData");
  PFN_LoadQZUserData load = lib.Get<PFN_LoadQZUserData>("LoadQZUserData");

  int IdleSamples() {
    std::vector<int16_t> buf(kBlock);
    return twiddle(buf.data(), kBlock);
  }
};

void PutValue(const std::string& name, uint32_t type, const Bytes& data) {
  reg::Key* key = nullptr;
  ASSERT_EQ(reg::CreateKey(reg::RootKey(reg::Root::LocalMachine), kSection, &key), reg::Status::Ok);
  ASSERT_EQ(reg::SetValue(key, name, type, data.data(), static_cast<uint32_t>(data.size())),
            reg::Status::Ok);
  reg::CloseKey(key);
}

void PutDword(const std::string& name, uint32_t v) {
  PutValue(name, reg::kRegDword,
           {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)});
}

std::string Hex(const Bytes& bytes) {
  std::string out;
  char buf[3];
  for (uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%02x", b);
    out += buf;
  }
  return out;
}

// Runs a command and returns its exit status and first line of output.
std::pair<int, std::string> Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, out};
  std::array<char, 4096> line{};
  if (fgets(line.data(), line.size(), pipe)) out = line.data();
  while (fgets(line.data(), line.size(), pipe)) {
  }
  int status = pclose(pipe);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// The user data probe, a program of its own beside this test.
std::string Probe(const std::string& verb, const std::string& argument) {
  std::string probe =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "userdata_probe").string();
  auto [code, out] =
      Shell("'" + probe + "' '" + qztest::ModulePath() + "' " + verb + " " + argument);
  EXPECT_EQ(code, 0) << out;
  return out;
}

TEST(Startup, InitReadsTheStoredSettings) {
  // What the idle signal of one 16000-sample call shows: 1320-sample LTRS frames
  // at 45.45 baud (176 samples a bit), 1200-sample frames at 50 baud (160 a bit),
  // the steady tone filling the buffer, or nothing.
  const struct {
    std::map<std::string, uint32_t> stored;
    int idleSamples;
  } cases[] = {
      {{}, 12 * 1320},
      {{{"Baud", 500}}, 13 * 1200},
      {{{"Twiddle", 1}, {"Twiddle2", 0}}, kBlock},
      {{{"Twiddle", 1}, {"Twiddle2", 1}}, 12 * 1320},  // LTRS frames win
      {{{"Twiddle", 1}}, 12 * 1320},
      {{{"Twiddle", 2}, {"Twiddle2", 0}}, 0},  // only 1 reads as true
      {{{"Twiddle2", 0}}, 0},
      {{{"Twiddle2", 7}}, 0},
  };
  Module m;
  ASSERT_TRUE(m.lib.ok());
  EXPECT_EQ(m.IdleSamples(), 0);  // settings are zero until InitQZMode
  for (const auto& c : cases) {
    qztest::ScopedRegistryDir dir;
    for (const auto& [name, value] : c.stored) PutDword(name, value);
    for (double rate : {8000.0, 44100.0, 0.0}) {  // the rate is ignored
      EXPECT_EQ(m.init(rate), 1);
      EXPECT_EQ(m.IdleSamples(), c.idleSamples) << rate;
    }
  }
}

TEST(Startup, UnknownDataBitsSendNothing) {
  Module m;
  qztest::ScopedRegistryDir dir;
  std::vector<int16_t> buf(kBlock);
  m.init(8000.0);
  EXPECT_GT(m.encode(buf.data(), kBlock, u"E", 1), 0);
  PutDword("Bits", 6);
  m.init(8000.0);
  EXPECT_EQ(m.encode(buf.data(), kBlock, u"E", 1), 0);
}

TEST(Startup, BaudSetWithQzregGives160SamplesPerBit) {
  qztest::ScopedRegistryDir dir;
  auto [code, out] = Shell("'" + qztest::BinDir() +
                           "/qzreg' add 'HKLM\\Software\\Korvalin\\QZMode\\RTTY' /v Baud /t "
                           "REG_DWORD /d 500 /f");
  ASSERT_EQ(code, 0) << out;
  Module m;
  m.init(8000.0);
  // Each idle frame is a start bit, five data bits and 1.5 stop bits: 7.5 bits.
  constexpr int kFrame = 160 * 15 / 2;
  EXPECT_EQ(m.IdleSamples(), 13 * kFrame);
  std::vector<int16_t> buf(kBlock);
  EXPECT_EQ(m.twiddle(buf.data(), 2 * kFrame + 1), 2 * kFrame);
}

// Idle frames, the text one character a call, idle frames: as a host sends it.
std::vector<int16_t> Transmit(Module& m, const std::u16string& text) {
  std::vector<int16_t> audio;
  std::vector<int16_t> buf(kBlock);
  auto append = [&](int n) { audio.insert(audio.end(), buf.begin(), buf.begin() + n); };
  for (int i = 0; i < 2; ++i) append(m.twiddle(buf.data(), kBlock));
  for (char16_t c : text) append(m.encode(buf.data(), kBlock, &c, 1));
  for (int i = 0; i < 5; ++i) append(m.twiddle(buf.data(), kBlock));
  return audio;
}

std::u16string Drain(Module& m) {
  std::u16string text;
  std::vector<char16_t> out(4096);
  int n;
  while ((n = m.decode(nullptr, 0, out.data(), 4096)) > 0) text.append(out.data(), n);
  return text;
}

// Sends `text`, decodes it without draining, optionally re-initialises with
// `baud` stored, and drains.
std::u16string QueueAndDrain(const std::u16string& text, std::optional<uint32_t> baud) {
  Module m;
  m.init(8000.0);
  std::vector<int16_t> audio = Transmit(m, text);
  std::vector<char16_t> out(16);
  // Capacity 0 drains nothing: the characters stay queued.
  EXPECT_EQ(m.decode(audio.data(), static_cast<int>(audio.size()), out.data(), 0), 0);
  if (baud) {
    PutDword("Baud", *baud);
    m.init(8000.0);
  }
  return Drain(m);
}

TEST(Startup, OutOfRangeStoredValuesKeepTheModuleRunning) {
  // Values only an edited store holds, with either decoder: every export
  // stays within its bounds (the sanitizer build checks the arithmetic), and
  // with sane values stored again the same module decodes text exactly.
  const std::map<std::string, uint32_t> cases[] = {
      {{"Baud", 0}},
      {{"Baud", 9}},
      {{"Baud", 0xFFFFFE39}},  // -455
      {{"Baud", 2147363648}},
      {{"Baud", 2147403648}},
      {{"Baud", 2147403649}},
      {{"Baud", 0x7FFFFFFF}},
      {{"Baud", 0x80000000}},
      {{"Baud", 0xFFFFFFFF}},
      {{"Bits", 0}},
      {{"Bits", 6}},
      {{"Bits", 0x7FFFFFFF}},
      {{"Bits", 0x80000000}},
      {{"Bits", 0xFFFFFFFF}},
      {{"Gain", 400}},
      {{"Gain", 0x7FFFFFFF}},
      {{"Gain", 0x80000000}},
      {{"Country", 10}},
      {{"Country", 0x7FFFFFFF}},
      {{"Country", 0x80000000}},
      {{"Country", 0xFFFFFFFF}},
      {{"Baud", 0x7FFFFFFF}, {"Bits", 0x7FFFFFFF}, {"Gain", 0x80000000}, {"Country", 0x80000000}},
  };
  Module m;
  ASSERT_TRUE(m.lib.ok());
  std::vector<char16_t> out(4096);
  for (uint32_t decoder : {0u, 1u}) {
    for (const auto& stored : cases) {
      std::string name = "Decoder " + std::to_string(decoder);
      for (const auto& [key, value] : stored) name += ", " + key + " " + std::to_string(value);
      SCOPED_TRACE(name);
      {
        qztest::ScopedRegistryDir dir;
        PutDword("Decoder", decoder);
        for (const auto& [key, value] : stored) PutDword(key, value);
        ASSERT_EQ(m.init(8000.0), 1);
        const std::vector<int16_t> audio = Transmit(m, u"RYRY 73");
        EXPECT_LE(audio.size(), static_cast<size_t>(14 * kBlock));  // 14 calls
        const int n = m.decode(audio.data(), static_cast<int>(audio.size()), out.data(), 4096);
        EXPECT_GE(n, 0);
        EXPECT_LE(n, 4096);
        Drain(m);
      }
      qztest::ScopedRegistryDir dir;
      PutDword("Decoder", decoder);
      ASSERT_EQ(m.init(8000.0), 1);
      // Frames queued while no drain could take them, and the signal left in
      // the sample history, belong to the run before.
      const std::vector<int16_t> silence(400, 0);
      m.decode(silence.data(), static_cast<int>(silence.size()), out.data(), 0);
      Drain(m);
      const std::vector<int16_t> audio = Transmit(m, u"RYRY 73");
      m.decode(audio.data(), static_cast<int>(audio.size()), out.data(), 0);
      EXPECT_EQ(Drain(m), u"RYRY 73");
    }
  }
}

TEST(Startup, ASecondInitReplacesTheEngineAndKeepsQueuedCharacters) {
  qztest::ScopedRegistryDir dir;
  const std::u16string plain = QueueAndDrain(u"RYRY", std::nullopt);
  EXPECT_NE(plain.find(u"RYRY"), std::u16string::npos);
  EXPECT_EQ(QueueAndDrain(u"RYRY", 500), plain);

  Module m;
  m.init(8000.0);  // settings read again: 50 baud
  EXPECT_EQ(m.IdleSamples(), 13 * 1200);
  // The new engine was given the new speed.
  std::vector<int16_t> audio = Transmit(m, u"RYRY");
  std::vector<char16_t> out(16);
  m.decode(audio.data(), static_cast<int>(audio.size()), out.data(), 0);
  EXPECT_NE(Drain(m).find(u"RYRY"), std::u16string::npos);
}

TEST(Startup, UnloadingDeletesTheEngineAndLoadingStartsAfresh) {
  qztest::ScopedRegistryDir dir;
  {
    Module m;
    m.init(8000.0);
    ASSERT_GT(m.IdleSamples(), 0);
    std::vector<int16_t> audio = Transmit(m, u"RYRY");
    std::vector<char16_t> out(16);
    m.decode(audio.data(), static_cast<int>(audio.size()), out.data(), 0);  // left queued
  }
  EXPECT_FALSE(qztest::IsLoaded(qztest::ModulePath()))
      << "the module stayed in memory after dlclose";
  Module again;
  EXPECT_EQ(again.IdleSamples(), 0);  // settings zero again
  again.init(8000.0);
  EXPECT_EQ(Drain(again), u"");  // queues empty again
}

TEST(Startup, UserDataComesBackInANewProcess) {
  qztest::ScopedRegistryDir dir;
  const Bytes block = {0x00, 0x01, 0x7f, 0x80, 0xff, 0x10, 0x20, 0x30,
                       0x40, 0x50, 0x60, 0x70, 0x0a, 0x0d, 0x00, 0xee};
  EXPECT_EQ(Probe("save", Hex(block)), "1 ");
  EXPECT_EQ(Probe("load", "16"), "1 " + Hex(block));

  Module m;
  Bytes buf(16, 0);
  EXPECT_EQ(m.load(buf.data(), 16), 1);
  EXPECT_EQ(buf, block);
}

TEST(Startup, LoadWritesAtMostSizeBytes) {
  qztest::ScopedRegistryDir dir;
  Module m;
  const Bytes block = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  ASSERT_EQ(m.save(block.data(), 16), 1);
  const struct {
    unsigned size;
    size_t copied;
  } cases[] = {{16, 16}, {20, 16}, {8, 8}, {1, 1}, {0, 0}};
  for (const auto& c : cases) {
    Bytes buf(32, 0xee);
    EXPECT_EQ(m.load(buf.data(), c.size), 1) << c.size;
    Bytes expected(32, 0xee);
    std::copy(block.begin(), block.begin() + static_cast<long>(c.copied), expected.begin());
    EXPECT_EQ(buf, expected) << c.size;
  }
  EXPECT_EQ(m.load(nullptr, 16), 0);
  EXPECT_EQ(Probe("load", "4"), "1 01020304");
}

TEST(Startup, LoadWithNothingUsableStoredLeavesTheBuffer) {
  qztest::ScopedRegistryDir dir;
  Module m;
  const Bytes untouched(16, 0xee);
  Bytes buf = untouched;
  EXPECT_EQ(m.load(buf.data(), 16), 0);  // nothing stored
  EXPECT_EQ(buf, untouched);
  EXPECT_EQ(Probe("load", "16"), "0 " + Hex(untouched));

  const uint8_t one = 1;
  ASSERT_EQ(m.save(&one, 0), 1);  // an empty block
  EXPECT_EQ(m.load(buf.data(), 16), 0);
  PutValue("UserData", reg::kRegSz, {'a', 'b'});  // another type
  EXPECT_EQ(m.load(buf.data(), 16), 0);
  EXPECT_EQ(buf, untouched);
  EXPECT_EQ(m.save(nullptr, 5), 1);  // refused by the store, still 1
  EXPECT_EQ(m.load(buf.data(), 16), 0);
}

TEST(Startup, AReadOnlyStoreStillInitialisesAndIgnoresSaves) {
  qztest::ScopedRegistryDir dir;
  PutDword("Baud", 500);
  const Bytes block = {9, 9, 9, 9};
  PutValue("UserData", reg::kRegBinary, block);
  const std::string hive = dir.path() + "/system.reg";
  chmod(hive.c_str(), 0444);
  chmod(dir.path().c_str(), 0555);
  int rc = qztest::WithoutWriteRights({hive, dir.path()}, [] {
    qztest::ChildChecks c;
    Module m;
    c.Expect(m.init(8000.0) == 1, "InitQZMode returns 1");
    c.Expect(m.IdleSamples() == 13 * 1200, "the stored speed is used");
    const uint8_t other[] = {1, 2, 3, 4};
    c.Expect(m.save(other, 4) == 1, "SaveQZUserData returns 1");
    uint8_t buf[4] = {};
    c.Expect(m.load(buf, 4) == 1 && buf[0] == 9, "the stored block is unchanged");
    return c.failures();
  });
  chmod(dir.path().c_str(), 0700);
  if (rc == qztest::kPermissionsDoNotBind) GTEST_SKIP() << "permissions do not bind";
  EXPECT_EQ(rc, 0);
}

}  // namespace
