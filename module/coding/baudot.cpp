#include "module/coding/baudot.h"

// Placeholder until the code tables land.
namespace {
Shift g_tx = Shift::Letters;
Shift g_rx = Shift::Letters;
}  // namespace

int TextToBaudot(char16_t, uint8_t[3]) { return 0; }
bool BaudotToText(unsigned, char16_t*) { return false; }
Shift TxShift() { return g_tx; }
Shift RxShift() { return g_rx; }
void ResetTxShift() { g_tx = Shift::Letters; }
void SetRxShift(Shift shift) { g_rx = shift; }
void ToggleRxShift() { g_rx = g_rx == Shift::Letters ? Shift::Figures : Shift::Letters; }
