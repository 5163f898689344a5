#include "module/interface/startup.h"

#include <cstring>
#include <memory>
#include <new>

#include "module/config/read_config.h"
#include "module/interface/qzmode.h"
#include "module/rx/engine/demod.h"
#include "module/rx/receive_path.h"
#include "module/rx/weak/weak_demod.h"
#include "module/tx/transmitter.h"

namespace {
// The receive decoder, of the kind the settings chose; at most one exists.
// Destroyed when the library is unloaded.
std::unique_ptr<CRttyDemod> g_engine;
std::unique_ptr<CWeakRttyDemod> g_weak;

// Makes a decoder of type T wired to the receive path's queues, or null when
// it cannot be allocated.
template <typename T>
std::unique_ptr<T> MakeDecoder() {
  std::unique_ptr<T> decoder(new (std::nothrow) T());
  if (decoder) decoder->SetCallbacks(OnWordReceived, OnByteReceived);
  return decoder;
}

// A store on the stack for one operation, opened as every user of the module's settings opens it.
struct SettingsStore {
  CReadConfig config;
  SettingsStore() { config.Create(kSettingsPath, 1); }
};
}  // namespace

ModuleDecoderRef ModuleDecoder() {
  if (g_weak) return g_weak.get();
  return g_engine.get();
}

CRttyDemod* ModuleEngine() {
  return g_engine.get();
}

CWeakRttyDemod* ModuleWeakDecoder() {
  return g_weak.get();
}

void ApplySettings(ModuleDecoderRef decoder, const RttySettings& s) {
  // Both decoders take the same calls with the same meaning.
  std::visit(
      [&s](auto* d) {
        if (!d) return;
        d->Reset();
        d->SetReverse(s.reverse);
        d->SetPolarity(s.polarity);
        d->SetDataBits(s.bits);
        d->SetBaud(s.baud);
      },
      decoder);
  SetTxReverse(s.reverse);
  SetTxPolarity(s.polarity);
  SetTxDataBits(s.bits);
  SetTxBaud(s.baud);
}

// The exports let no exception out: a failure shows only in their results.
extern "C" QZ_EXPORT int QZ_CALL InitQZMode(double) {
  try {
    SettingsStore store;
    RttySettings& settings = ModuleSettings();
    settings = ReadRttySettings([&](const char* name, int32_t fallback) {
      return static_cast<int32_t>(store.config.GetProfileIntA(kSettingsSection, name, fallback));
    });
    // The old decoder goes before the new one is made. The queues and the
    // sample history belong to the receive path and outlive both.
    g_engine.reset();
    g_weak.reset();
    if (settings.decoder == RxDecoder::kWeak) {
      g_weak = MakeDecoder<CWeakRttyDemod>();
    } else {
      g_engine = MakeDecoder<CRttyDemod>();
    }
    ApplySettings(ModuleDecoder(), settings);
  } catch (...) {
  }
  return 1;
}

extern "C" QZ_EXPORT int QZ_CALL SaveQZUserData(const uint8_t* data, unsigned size) {
  try {
    SettingsStore store;
    store.config.WriteProfileArray(kSettingsSection, "UserData", size, data);
  } catch (...) {
  }
  return 1;
}

extern "C" QZ_EXPORT int QZ_CALL LoadQZUserData(uint8_t* buffer, unsigned size) {
  try {
    SettingsStore store;
    uint32_t count = 0;
    uint8_t* block = nullptr;
    if (store.config.GetProfileArray(kSettingsSection, "UserData", count, &block) == 0) return 0;
    // Nowhere to copy to: nothing is loaded. A block longer than the caller's
    // buffer is cut to fit: never more than size bytes are written.
    if (buffer) std::memcpy(buffer, block, count < size ? count : size);
    store.config.RegFree(block);
    return buffer ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
