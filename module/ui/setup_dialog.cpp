#include "module/ui/setup_dialog.h"

#include <QAbstractButton>
#include <QSlider>
#include <utility>

#include "module/ui/about_dialog.h"

using qz::ui::kIdCancel;
using qz::ui::kIdOk;

namespace {
constexpr int kGainMin = -12;
constexpr int kGainMax = 36;
constexpr int kGainLineStep = 6;
}  // namespace

CSetup::CSetup(QWidget* parent, std::function<void()> flipRxShift)
    : qz::ui::TemplateDialog(SetupTemplate(), parent), flipRxShift_(std::move(flipRxShift)) {
  SetCommandHandler([this](int id) { OnCommand(id); });
}

void CSetup::SetValues(const RttySettings& s) {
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
}

RttySettings CSetup::Values() const {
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
  return s;
}

void CSetup::showEvent(QShowEvent* event) {
  if (!initialised_) OnInitDialog();
  qz::ui::TemplateDialog::showEvent(event);
}

void CSetup::OnInitDialog() {
  initialised_ = true;
  using namespace setup_ids;
  for (size_t i = 0; i < kBaud.size(); ++i) CheckButton(kBaud[i], kBaudCodes[i] == baud);
  for (size_t i = 0; i < kBits.size(); ++i) CheckButton(kBits[i], kBitsValues[i] == bits);
  EnableCountries(bits == 5);
  for (int i = 0; i < kCountryCount; ++i) CheckButton(kCountryFirst + i, i == country);
  CheckButton(kInvertPolarity, polarity);
  CheckButton(kReverseData, reverse);
  CheckButton(kDiddleMark, twiddle);
  CheckButton(kDiddleLtrs, twiddle2);
  CheckButton(kWeakDecoder, decoder == RxDecoder::kWeak);
  CheckButton(kUnshiftOnSpace, unshiftOnSpace);
  if (QSlider* slider = Slider(kGain)) {
    slider->setRange(kGainMin, kGainMax);
    slider->setSingleStep(kGainLineStep);
    slider->setPageStep((kGainMax - kGainMin) / 5);  // the trackbar's own default page
    slider->setValue(gain);
  }
  UpdateOkEnabled();
}

int CSetup::CheckedIndex(const int* ids, int count) const {
  for (int i = 0; i < count; ++i) {
    if (IsChecked(ids[i])) return i;
  }
  return -1;
}

void CSetup::OnOK() {
  using namespace setup_ids;
  const int baudIndex = CheckedIndex(kBaud.data(), static_cast<int>(kBaud.size()));
  const int bitsIndex = CheckedIndex(kBits.data(), static_cast<int>(kBits.size()));
  // Without a speed or a framing there is nothing the module could run at.
  if (baudIndex < 0 || bitsIndex < 0) return;
  polarity = IsChecked(kInvertPolarity);
  reverse = IsChecked(kReverseData);
  twiddle = IsChecked(kDiddleMark);
  twiddle2 = IsChecked(kDiddleLtrs);
  decoder = IsChecked(kWeakDecoder) ? RxDecoder::kWeak : RxDecoder::kEngine;
  unshiftOnSpace = IsChecked(kUnshiftOnSpace);
  baud = kBaudCodes[static_cast<size_t>(baudIndex)];
  bits = kBitsValues[static_cast<size_t>(bitsIndex)];
  if (QSlider* slider = Slider(kGain)) gain = slider->value();
  country = 0;
  for (int i = 0; i < kCountryCount; ++i) {
    if (IsChecked(kCountryFirst + i)) {
      country = i;
      break;
    }
  }
  EndDialog(kIdOk);
}

void CSetup::EnableCountries(bool baudot) {
  using namespace setup_ids;
  for (int i = 0; i < kCountryCount; ++i) {
    const int id = kCountryFirst + i;
    EnableControl(id, baudot && id != kWeather);
  }
}

void CSetup::UpdateOkEnabled() {
  using namespace setup_ids;
  const bool ready = CheckedIndex(kBaud.data(), static_cast<int>(kBaud.size())) >= 0 &&
                     CheckedIndex(kBits.data(), static_cast<int>(kBits.size())) >= 0;
  EnableControl(kIdOk, ready);
}

void CSetup::OnCommand(int id) {
  using namespace setup_ids;
  switch (id) {
    case kIdOk:
      OnOK();
      return;
    case kIdCancel:
      EndDialog(kIdCancel);
      return;
    case kFlipSign:
      if (flipRxShift_) flipRxShift_();
      return;
    case kDiddleMark:
      CheckButton(kDiddleLtrs, false);
      return;
    case kDiddleLtrs:
      CheckButton(kDiddleMark, false);
      return;
    case kAbout: {
      CRttyAboutDlg about(this);
      about.exec();
      return;
    }
    default:
      break;
  }
  if (id == kBaudot) {
    EnableCountries(true);
  } else if (id == kBits[1] || id == kBits[2] || id == kBits[3]) {
    EnableCountries(false);
  }
  UpdateOkEnabled();
}
