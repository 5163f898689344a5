/*
 * Converts dialog units to pixels in integer arithmetic.
 */
#include "platform/ui/dialog_template.h"

#include <cstdint>

namespace qz::ui {

// An advance of 338 gives 13, then 14 / 2 = 7: 6.5 rounded up.
int AverageCharWidth(int advanceOf52Letters) {
  // The dialog manager's own rounding of advance / 52.
  return (advanceOf52Letters / 26 + 1) / 2;
}

int DialogUnitsToPixels(int du, int base, int divisor) {
  if (divisor <= 0) return 0;
  const int64_t product = static_cast<int64_t>(du) * base;
  const int64_t half = divisor / 2;
  // 5 * 6 / 4 becomes 32 / 4 = 8, and -5 gives -8.
  return static_cast<int>((product >= 0 ? product + half : product - half) / divisor);
}

PixelRect MapDialogRect(const DialogRect& r, BaseUnits base) {
  return {DialogUnitsToPixels(r.x, base.x, 4), DialogUnitsToPixels(r.y, base.y, 8),
          DialogUnitsToPixels(r.w, base.x, 4), DialogUnitsToPixels(r.h, base.y, 8)};
}

}  // namespace qz::ui
