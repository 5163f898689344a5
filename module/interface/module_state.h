// Everything the module keeps between calls, in one object: the settings,
// the receive decoder with its sample history, character queues and decode
// pool, the transmitter, both shift states and the windows companion. One
// instance lives from load to unload; the exports are thin calls on it.
#ifndef QZ_INTERFACE_MODULE_STATE_H
#define QZ_INTERFACE_MODULE_STATE_H

#include <atomic>
#include <cstdint>
#include <memory>

#include "module/coding/baudot.h"
#include "module/interface/settings.h"
#include "module/interface/windows_library.h"
#include "module/rx/char_queues.h"
#include "module/rx/fast/fast_demod_pool.h"
#include "module/rx/sample_history.h"
#include "module/tx/transmitter.h"

class CRttyDemod;
class CWeakRttyDemod;

class ModuleState {
 public:
  // Settings all zero, no decoder, both shifts in letters, tone phase 0.
  ModuleState();
  ~ModuleState();
  ModuleState(const ModuleState&) = delete;
  ModuleState& operator=(const ModuleState&) = delete;

  // InitQZMode with the stored `settings`: they become the module's, the old
  // decoder goes and one of the kind they choose is made (none when that
  // fails), and the settings are applied. The queues, the sample history,
  // the shifts and the tone phase carry over.
  void Init(const RttySettings& settings);

  // The encode and decode calls and the idle signal, as the exports define
  // them. A decode call made while another runs on a different thread
  // returns 0 at once and feeds nothing.
  int EncodeW(int16_t* samples, int capacity, const char16_t* text, int length);
  int EncodeA(int16_t* samples, int capacity, const char* text, int length);
  int DecodeW(const int16_t* samples, int count, char16_t* out, int capacity);
  int DecodeA(const int16_t* samples, int count, char* out, int capacity);
  int Idle(int16_t* samples, int capacity);

  // The toolbar command (1 when it flipped the receive shift, else 0), and
  // the shift function: mode 1 letters, 2 figures, anything else a flip.
  int Command(unsigned command);
  void ShiftFunction(int mode);
  void ToggleRxShift();

  // Makes `values` the settings, storing each through `write` in the stored
  // order, then pushes them into the running receive decoder (which returns
  // to hunting for a start bit) and into the transmitter. A changed Decoder
  // choice is stored here and takes effect at the next Init. Store failures
  // are not reported: the values apply regardless.
  void Commit(const RttySettings& values, const StoredIntWriter& write);
  // Pushes reverse, polarity, data bits and baud into the decoder (after its
  // Reset) and into the transmitter, in that order.
  void ApplySettings();

  RttySettings& Settings() { return settings_; }
  const RttySettings& Settings() const { return settings_; }
  // The two kinds of decoder: at most one of them is non-null.
  CRttyDemod* Engine() { return engine_.get(); }
  CWeakRttyDemod* WeakDecoder() { return weak_.get(); }
  Transmitter& Tx() { return tx_; }
  Shift& TxShift() { return txShift_; }
  Shift& RxShift() { return rxShift_; }
  CharQueues& Queues() { return queues_; }
  WindowsLibrary& Windows() { return windows_; }

 private:
  RttySettings settings_;
  std::unique_ptr<CRttyDemod> engine_;
  std::unique_ptr<CWeakRttyDemod> weak_;
  SampleHistory history_;
  CharQueues queues_;
  rxfast::LazyDecodePool pool_;
  Transmitter tx_;
  Shift txShift_ = Shift::Letters;
  Shift rxShift_ = Shift::Letters;
  WindowsLibrary windows_;
  // Set while a decode call runs. Hosts serialise their calls; one that does
  // not would otherwise wait forever on the decode pool or mix two callers'
  // samples.
  std::atomic<bool> decoding_{false};
};

// The module's one state, from load to unload.
ModuleState& TheModule();

#endif
