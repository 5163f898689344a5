/*
 * Exports two entry points that steer the receive shift: mode 1 sets letters, 2 sets figures, and
 * any other mode toggles.
 */
#include "module/coding/baudot.h"
#include "module/interface/qzmode.h"

extern "C" QZ_EXPORT int QZ_CALL DoQZCommand(unsigned command) {
  if (command != QZ_TOOLBAR_COMMAND) return 0;
  ToggleRxShift();
  return 1;
}

extern "C" QZ_EXPORT int QZ_CALL InvokeQZFunc1(unsigned, unsigned, int mode) {
  if (mode == 1) {
    SetRxShift(Shift::Letters);
  } else if (mode == 2) {
    SetRxShift(Shift::Figures);
  } else {
    ToggleRxShift();
  }
  return 0;
}
