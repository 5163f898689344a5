// The Decoder and UnshiftOnSpace settings through a module state, in
// process: values stored with CReadConfig in a private registry, read back
// as InitQZMode reads them, then the transmitter's audio decoded again.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "module/config/read_config.h"
#include "module/interface/module_state.h"
#include "module/interface/settings.h"
#include "module/interface/settings_store.h"
#include "testing/loaded_module.h"
#include "testing/round_trip.h"

namespace {

using Stored = std::map<std::string, int32_t>;

using qztest::Decode;
using qztest::Encode;
using qztest::TextFor;

void Store(const Stored& values) {
  CReadConfig store;
  store.Create(kSettingsPath, 1);
  for (const auto& [name, value] : values) {
    ASSERT_NE(store.WriteProfileInt(kSettingsSection, name.c_str(), value), 0) << name;
  }
}

// Stores `values` and starts `module` on what the store then holds.
void Start(ModuleState& module, const Stored& values) {
  Store(values);
  module.Init(SettingsStore().Read());
}

class WeakRoundTrip : public ::testing::TestWithParam<qztest::SettingsCase> {
 protected:
  qztest::ScopedRegistryDir registry_;
};

TEST_P(WeakRoundTrip, TextComesBackWithoutErrors) {
  const auto [baud, bits, polarity, reverse] = GetParam();
  ModuleState module;
  Start(module, {{"Baud", baud},
                 {"Bits", bits},
                 {"Polarity", polarity ? 1 : 0},
                 {"Reverse", reverse ? 1 : 0},
                 {"Decoder", 1}});
  ASSERT_NE(module.WeakDecoder(), nullptr);
  EXPECT_EQ(module.Engine(), nullptr);
  const std::u16string sent = TextFor(bits);
  const qztest::Feeding feeding = qztest::FeedingFor(GetParam());
  EXPECT_EQ(Decode(module, Encode(module, sent), feeding.block, feeding.capacity), sent);
}

INSTANTIATE_TEST_SUITE_P(AllSettings, WeakRoundTrip, qztest::AllSettingsCases(),
                         qztest::SettingsCaseName);

class DecoderChoice : public ::testing::Test {
 protected:
  qztest::ScopedRegistryDir registry_;
};

TEST_F(DecoderChoice, SwitchingAtInitKeepsQueuedCharacters) {
  // Normal polarity: neither decoder makes a start-up character.
  ModuleState module;
  Start(module, {{"Polarity", 0}});
  const struct {
    int32_t decoder;
    const char16_t* text;
  } steps[] = {{0, u"FIRST"}, {1, u"SECOND"}, {0, u"THIRD"}, {1, u"FOURTH"}};
  std::u16string sent;
  std::vector<char16_t> none(1);
  for (const auto& step : steps) {
    Start(module, {{"Decoder", step.decoder}});
    EXPECT_EQ(module.WeakDecoder() != nullptr, step.decoder == 1);
    EXPECT_EQ(module.Engine() != nullptr, step.decoder == 0);
    const std::vector<int16_t> audio = Encode(module, step.text);
    // Capacity 0: everything decoded stays queued across the next start.
    EXPECT_EQ(module.DecodeW(audio.data(), static_cast<int>(audio.size()), none.data(), 0), 0);
    sent += step.text;
  }
  EXPECT_EQ(Decode(module, {}), sent);
}

TEST_F(DecoderChoice, UnshiftOnSpaceActsWithEitherDecoderAndInTheSender) {
  // Without the setting the sender sends FIGS once for "599 73", and a
  // receiver that unshifts on the space reads the 7 and the 3 as the letters
  // on their keys. With it the sender puts FIGS again after the space, which
  // either receiver reads right.
  const struct {
    int32_t decoder, sendUnshift, receiveUnshift;
    const char16_t* expected;
  } cases[] = {
      {0, 0, 0, u"599 73"}, {0, 0, 1, u"599 UE"},  {0, 0, 2, u"599 73"}, {0, 1, 1, u"599 73"},
      {0, 1, 0, u"599 73"}, {1, 0, 0, u"599 73"},  {1, 0, 1, u"599 UE"}, {1, 0, -1, u"599 73"},
      {1, 1, 1, u"599 73"}, {1, -1, 1, u"599 UE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "Decoder " << c.decoder << ", UnshiftOnSpace " << c.sendUnshift << " sending, "
                 << c.receiveUnshift << " receiving");
    ModuleState sender;
    Start(sender, {{"Polarity", 0}, {"UnshiftOnSpace", c.sendUnshift}});
    ModuleState receiver;
    Start(receiver,
          {{"Polarity", 0}, {"Decoder", c.decoder}, {"UnshiftOnSpace", c.receiveUnshift}});
    EXPECT_EQ(Decode(receiver, Encode(sender, u"599 73")), c.expected);
  }
}

}  // namespace
