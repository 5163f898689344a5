/*
 * Carries the settings from a struct into the form's fields, from the fields into the dialog's
 * controls, and back again on OK. RunSetupForm sets the order: SetValues comes before the dialog
 * runs, because OnInitDialog shows the fields, and Values is read only after kIdOk. While the
 * dialog is up, OnCommand handles the clicks and the controls alone hold the edits; the fields
 * change only in OnOK, so Cancel leaves them as loaded.
 */
#include "module/ui/setup_form.h"

#include <utility>

using qz::ui::kIdCancel;
using qz::ui::kIdOk;

namespace {
// The limits span 48, so the page step below is 48 / 5 = 9 in integer arithmetic.
constexpr int kGainMin = -12;
constexpr int kGainMax = 36;
constexpr int kGainLineStep = 6;
// The trackbar's own default page: a fifth of the range.
constexpr int kGainPageStep = (kGainMax - kGainMin) / 5;
}  // namespace

SetupForm::SetupForm(qz::ui::DialogControls& controls, Actions actions)
    : controls_(controls), actions_(std::move(actions)) {}

void SetupForm::SetValues(const RttySettings& s) {
  baud = s.baud;
  polarity = s.polarity;
  reverse = s.reverse;
  twiddle = s.twiddle;
  twiddle2 = s.twiddle2;
  gain = s.gain;
  bits = s.bits;
  country = s.country;
  decoder = s.decoder;
  unshiftOnSpace = s.unshiftOnSpace;
  squelch = s.squelch;
}

RttySettings SetupForm::Values() const {
  RttySettings s;
  s.baud = baud;
  s.polarity = polarity;
  s.reverse = reverse;
  s.twiddle = twiddle;
  s.twiddle2 = twiddle2;
  s.bits = bits;
  s.gain = gain;
  s.country = country;
  s.decoder = decoder;
  s.unshiftOnSpace = unshiftOnSpace;
  s.squelch = squelch;
  return s;
}

void SetupForm::OnInitDialog() {
  using namespace setup_ids;
  // Ids and codes pair by index. A value that is not in the table checks no radio, and
  // UpdateOkEnabled then keeps OK disabled.
  for (size_t i = 0; i < kBaud.size(); ++i) controls_.CheckButton(kBaud[i], kBaudCodes[i] == baud);
  for (size_t i = 0; i < kBits.size(); ++i) {
    controls_.CheckButton(kBits[i], kBitsValues[i] == bits);
  }
  EnableCountries(bits == 5);
  for (int i = 0; i < kCountryCount; ++i) controls_.CheckButton(kCountryFirst + i, i == country);
  controls_.CheckButton(kInvertPolarity, polarity);
  controls_.CheckButton(kReverseData, reverse);
  controls_.CheckButton(kDiddleMark, twiddle);
  controls_.CheckButton(kDiddleLtrs, twiddle2);
  controls_.CheckButton(kWeakDecoder, decoder == RxDecoder::kWeak);
  controls_.CheckButton(kUnshiftOnSpace, unshiftOnSpace);
  controls_.CheckButton(kSquelch, squelch);
  // The range goes in before the position, so that a negative gain is placed within limits that
  // already admit it.
  controls_.SetSliderRange(kGain, kGainMin, kGainMax, kGainLineStep, kGainPageStep);
  controls_.SetSliderPosition(kGain, gain);
  // Runs last because it reads the checks made above.
  UpdateOkEnabled();
}

// Returns the position of the first checked id, or -1 when none is checked.
int SetupForm::CheckedIndex(const int* ids, int count) const {
  for (int i = 0; i < count; ++i) {
    if (controls_.IsChecked(ids[i])) return i;
  }
  return -1;
}

void SetupForm::OnOK() {
  using namespace setup_ids;
  // Both lookups come before any field is written, so an early return leaves the fields as they
  // were and the dialog open.
  const int baudIndex = CheckedIndex(kBaud.data(), static_cast<int>(kBaud.size()));
  const int bitsIndex = CheckedIndex(kBits.data(), static_cast<int>(kBits.size()));
  // Without a speed or a framing there is nothing the module could run at.
  if (baudIndex < 0 || bitsIndex < 0) return;
  polarity = controls_.IsChecked(kInvertPolarity);
  reverse = controls_.IsChecked(kReverseData);
  twiddle = controls_.IsChecked(kDiddleMark);
  twiddle2 = controls_.IsChecked(kDiddleLtrs);
  decoder = controls_.IsChecked(kWeakDecoder) ? RxDecoder::kWeak : RxDecoder::kEngine;
  unshiftOnSpace = controls_.IsChecked(kUnshiftOnSpace);
  squelch = controls_.IsChecked(kSquelch);
  baud = kBaudCodes[static_cast<size_t>(baudIndex)];
  bits = kBitsValues[static_cast<size_t>(bitsIndex)];
  gain = controls_.SliderPosition(kGain);
  // No checked country means variant 0. A checked radio counts even while it is disabled, so the
  // choice survives a framing other than 5 bits.
  country = 0;
  for (int i = 0; i < kCountryCount; ++i) {
    if (controls_.IsChecked(kCountryFirst + i)) {
      country = i;
      break;
    }
  }
  controls_.EndDialog(kIdOk);
}

void SetupForm::EnableCountries(bool baudot) {
  using namespace setup_ids;
  for (int i = 0; i < kCountryCount; ++i) {
    const int id = kCountryFirst + i;
    // Weather, variant 8, stays disabled even with 5 bits.
    controls_.EnableControl(id, baudot && id != kWeather);
  }
}

void SetupForm::UpdateOkEnabled() {
  using namespace setup_ids;
  const bool ready = CheckedIndex(kBaud.data(), static_cast<int>(kBaud.size())) >= 0 &&
                     CheckedIndex(kBits.data(), static_cast<int>(kBits.size())) >= 0;
  controls_.EnableControl(kIdOk, ready);
}

void SetupForm::OnCommand(int id) {
  using namespace setup_ids;
  switch (id) {
    case kIdOk:
      OnOK();
      return;
    case kIdCancel:
      controls_.EndDialog(kIdCancel);
      return;
    case kFlipSign:
      if (actions_.flipRxShift) actions_.flipRxShift();
      return;
    case kDiddleMark:
      // Clears the partner whether this click set or cleared its own box, so both can be off.
      controls_.CheckButton(kDiddleLtrs, false);
      return;
    case kDiddleLtrs:
      controls_.CheckButton(kDiddleMark, false);
      return;
    case kAbout:
      if (actions_.showAbout) actions_.showAbout();
      return;
    default:
      break;
  }
  // Baud clicks match neither branch and only refresh OK.
  if (id == kBaudot) {
    EnableCountries(true);
  } else if (id == kBits[1] || id == kBits[2] || id == kBits[3]) {
    EnableCountries(false);
  }
  UpdateOkEnabled();
}

int RunSetupForm(SetupForm& form, const QzWindowServices& services,
                 const std::function<int()>& run) {
  RttySettings current;
  services.currentSettings(&current);
  form.SetValues(current);
  if (run() != kIdOk) return 2;
  const RttySettings confirmed = form.Values();
  // Only an answer of exactly 1 counts as success.
  return services.commitSettings(&confirmed) == 1 ? 1 : 2;
}
