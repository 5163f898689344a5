// What the "RTTY Setup" dialog does with its controls, written once over
// control ids: the Qt dialog (setup_dialog.h) and the Win32 dialog
// (win32/setup_dialog_win32.h) both run it.
#ifndef QZ_UI_SETUP_FORM_H
#define QZ_UI_SETUP_FORM_H

#include <array>
#include <cstdint>
#include <functional>

#include "module/interface/settings.h"
#include "module/interface/windows_link.h"
#include "module/speed/speed.h"
#include "platform/ui/dialog_controls.h"
#include "platform/ui/dialog_template.h"

namespace setup_ids {
inline constexpr int kFlipSign = 5018;
inline constexpr int kGain = 5019;
inline constexpr int kAbout = 5020;
inline constexpr int kInvertPolarity = 5004;
inline constexpr int kReverseData = 5010;
inline constexpr int kDiddleMark = 5013;
inline constexpr int kDiddleLtrs = 5017;
inline constexpr int kBaudot = 5006;
inline constexpr int kWeather = 5029;
inline constexpr int kWeakDecoder = 5031;
inline constexpr int kUnshiftOnSpace = 5032;
inline constexpr int kSquelch = 5033;
// Baud radios and their codes, in the order OK scans them.
inline constexpr std::array<int, 8> kBaud{5000, 5005, 5016, 5011, 5012, 5001, 5002, 5003};
inline constexpr std::array<int32_t, 8> kBaudCodes = qzspeed::kBaudCodes;
inline constexpr std::array<int, 4> kBits{5006, 5007, 5008, 5009};
inline constexpr std::array<int32_t, 4> kBitsValues{5, 7, 8, 16};
// Country radios 5021..5030 stand for the variants 0..9.
inline constexpr int kCountryFirst = 5021;
inline constexpr int kCountryCount = 10;
}  // namespace setup_ids

// The dialog template of the setup dialog, in dialog units.
const qz::ui::DialogTemplate& SetupTemplate();

class SetupForm {
 public:
  struct Actions {
    // Flip Sign: flips the module's receive shift at once, whatever the
    // dialog's outcome.
    std::function<void()> flipRxShift;
    // About: shows the About box modally over the setup dialog.
    std::function<void()> showAbout;
  };

  SetupForm(qz::ui::DialogControls& controls, Actions actions);

  // The dialog's values: copied in before it is shown, read back after OK.
  int32_t baud = 455;
  int32_t bits = 5;
  int32_t gain = 0;
  bool polarity = false;
  int32_t country = 0;
  bool reverse = false;
  bool twiddle = false;   // diddle mark
  bool twiddle2 = false;  // diddle letters
  RxDecoder decoder = RxDecoder::kEngine;
  bool unshiftOnSpace = false;
  bool squelch = true;

  void SetValues(const RttySettings& settings);
  RttySettings Values() const;

  // Puts the values into the controls.
  void OnInitDialog();
  // Reads the controls into the values and ends the dialog with kIdOk.
  void OnOK();
  // One command of the dialog: OK, Cancel, the two actions, and the clicks
  // that change which controls are enabled.
  void OnCommand(int id);

 private:
  void EnableCountries(bool baudot);
  // OK stays disabled until a speed and a framing are chosen: either missing
  // would store and apply 0, at which the module cannot run.
  void UpdateOkEnabled();
  int CheckedIndex(const int* ids, int count) const;

  qz::ui::DialogControls& controls_;
  Actions actions_;
};

// Runs a setup dialog over the module: copies the settings from `services`
// into `form`, runs the dialog through `run` (which returns its result), and
// on kIdOk hands the confirmed values to `services` to be stored and applied.
// Returns 1 when that succeeded; anything else returns 2 and changes nothing.
int RunSetupForm(SetupForm& form, const QzWindowServices& services,
                 const std::function<int()>& run);

#endif
