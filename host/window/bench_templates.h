// The bench's dialog templates: the main dialog and its About box, as data.
#ifndef QZ_HOST_BENCH_TEMPLATES_H
#define QZ_HOST_BENCH_TEMPLATES_H

#include "platform/ui/dialog_template.h"

namespace qz::bench {

// Control ids of the main dialog.
enum BenchControl : int {
  kEncodeFileField = 1000,
  kEncodeBrowse = 1001,
  kEncodeButton = 1002,
  kEncodeText = 1003,
  kDecodeFileField = 1004,
  kDecodeBrowse = 1005,
  kDecodeButton = 1006,
  kDecodeText = 1007,
  kModuleList = 1008,
  kSetupButton = 1009,
  kEncodeProgress = 1010,
  kDecodeProgress = 1011,
  kModuleToolbar = 1013,   // the id the module's toolbar is created with
  kMenuButton = 1014,      // opens the window menu (Linux windows have none of their own)
  kToolbarCaption = 1015,  // the "Toolbar" label beside the module's toolbar
  // Live audio (BenchLiveDialogTemplate).
  kListenButton = 1016,      // a toggle: decodes the input device while down
  kSendButton = 1017,        // plays the encode text on the output device
  kInputDeviceList = 1018,   // the device Listen uses; the first entry is the default
  kOutputDeviceList = 1019,  // the device Send uses; the first entry is the default
  kWaterfall = 1020,         // the tuning display
};

// The extra window style passed to GetQZToolbar: transparent, adjustable,
// not moved vertically by its parent.
inline constexpr unsigned kToolbarStyle = 32802;

// The window classes the builder hands to the host's factory for kMenuButton
// and kWaterfall.
inline constexpr const char* kMenuButtonClass = "QzMenuButton";
inline constexpr const char* kWaterfallClass = "QzWaterfall";

// The main dialog (resource 102).
const ui::DialogTemplate& BenchDialogTemplate();
// The main dialog with live audio: Send beside Encode, Listen beside Decode,
// and a column on the right with the sound devices and the tuning display.
const ui::DialogTemplate& BenchLiveDialogTemplate();
// The About box (resource 100); its picture is the program icon, named "128".
const ui::DialogTemplate& BenchAboutTemplate();

}  // namespace qz::bench

#endif
