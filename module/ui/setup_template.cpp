/*
 * Builds the setup dialog's layout as data: a caption, a size and a list of controls, each with
 * id, kind, text, rectangle and flags. SetupTemplate hands out one shared copy. Ids come from
 * setup_ids, which SetupForm uses to find the same controls, so the two must agree.
 */
#include "module/ui/setup_form.h"

using qz::ui::ControlKind;
using qz::ui::ControlTemplate;
using qz::ui::DialogTemplate;

namespace {

DialogTemplate BuildSetupTemplate() {
  using K = ControlKind;
  using namespace qz::ui;
  // The rightmost controls end at x = 276 and the lowest at y = 185, which leaves a margin of 7 at
  // both edges.
  DialogTemplate t;
  t.caption = "RTTY Setup";
  t.width = 283;
  // The bottom rows, below everything else, hold the receive decoder's options.
  t.height = 192;
  auto& c = t.controls;
  c.push_back({kIdOk, K::PushButton, "OK", {226, 7, 50, 14}, kDefault});
  c.push_back({kIdCancel, K::PushButton, "Cancel", {226, 23, 50, 14}});
  c.push_back({kNoId, K::GroupBox, "Baud Rate", {7, 7, 69, 110}});
  // Texts, widths and kBaud pair by index, so all three must keep one order. Index 2 gives "&45.45
  // Baud" with id 5016 at y = 18 + 12 * 2 = 42.
  const char* baudTexts[] = {"&37.5 Baud", "&45 Baud",   "&45.45 Baud", "&50 Baud",
                             "&56.9 Baud", "&74.2 Baud", "&150 Baud",   "&300 Baud"};
  const int baudWidths[] = {58, 58, 58, 58, 58, 59, 62, 62};
  for (int i = 0; i < 8; ++i) {
    c.push_back({setup_ids::kBaud[static_cast<size_t>(i)],
                 K::RadioButton,
                 baudTexts[i],
                 {13, 18 + 12 * i, baudWidths[i], 10},
                 i == 0 ? kGroup : 0u});
  }
  c.push_back({setup_ids::kFlipSign, K::PushButton, "&Flip Sign", {7, 144, 68, 12}});
  c.push_back({kNoId, K::Label, "Gain", {91, 7, 26, 14}, kAlignCentre});
  const char* gainTexts[] = {"-12 dB", "0 dB", "12 dB", "24 dB", "36 dB"};
  // The labels run down the slider with the lowest gain at the top, because a vertical trackbar
  // has its minimum there.
  const int gainY[] = {24, 48, 74, 102, 134};
  for (int i = 0; i < 5; ++i) {
    c.push_back({kNoId, K::Label, gainTexts[i], {80, gainY[i], 26, 13}, kAlignRight});
  }
  c.push_back({setup_ids::kGain, K::VerticalSlider, "", {108, 22, 16, 126}});
  c.push_back({kNoId, K::GroupBox, "Country", {129, 7, 56, 149}});
  const char* countries[] = {"USA/ITA2",    "France",  "Germany", "Sweden",  "Britain",
                             "US Military", "Russian", "Greek",   "Weather", "Fraction"};
  // The position in the list is the stored country number. The last row, i = 9, starts at 137 and
  // ends at 146, inside the box that ends at 156.
  for (int i = 0; i < setup_ids::kCountryCount; ++i) {
    c.push_back({setup_ids::kCountryFirst + i,
                 K::RadioButton,
                 countries[i],
                 {135, 20 + 13 * i, 46, 9},
                 i == 0 ? kGroup : 0u});
  }
  c.push_back({setup_ids::kInvertPolarity, K::CheckBox, "&Invert Polarity", {192, 38, 84, 12}});
  c.push_back({setup_ids::kReverseData, K::CheckBox, "&Reverse Data", {192, 48, 84, 12}});
  c.push_back({setup_ids::kDiddleMark, K::CheckBox, "&Diddle Mark", {192, 60, 83, 12}});
  c.push_back({setup_ids::kDiddleLtrs, K::CheckBox, "&Diddle LTRS", {192, 70, 83, 12}});
  c.push_back({kNoId, K::GroupBox, "Data Bits", {188, 83, 87, 55}});
  // These ids must match kBits. kGroup starts a new radio set, so choosing a framing does not
  // clear the country.
  c.push_back({5006, K::RadioButton, "&5 Bits (Baudot)", {194, 92, 77, 10}, kGroup});
  c.push_back({5007, K::RadioButton, "&7 Bits (ASCII)", {194, 103, 77, 10}});
  c.push_back({5008, K::RadioButton, "&8 Bits (ASCII)", {194, 114, 78, 10}});
  c.push_back({5009, K::RadioButton, "1&6 Bits (Unicode)", {194, 124, 78, 10}});
  c.push_back({setup_ids::kAbout, K::PushButton, "&About", {227, 140, 49, 16}});
  c.push_back({setup_ids::kWeakDecoder, K::CheckBox, "&Weak-signal decoder", {7, 161, 110, 12}});
  // Covers both directions: the receiver returns to letters on a space, and
  // the transmitter assumes it does.
  c.push_back({setup_ids::kUnshiftOnSpace,
               K::CheckBox,
               "&Unshift on space (TX and RX)",
               {129, 161, 130, 12}});
  c.push_back(
      {setup_ids::kSquelch, K::CheckBox, "S&quelch (weak-signal decoder)", {7, 173, 140, 12}});
  return t;
}

}  // namespace

const DialogTemplate& SetupTemplate() {
  // Built on the first call and kept until exit, so the returned reference stays valid for
  // callers.
  static const DialogTemplate t = BuildSetupTemplate();
  return t;
}
