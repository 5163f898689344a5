#include "module/interface/startup.h"

#include <cstring>
#include <memory>
#include <new>

#include "module/config/read_config.h"
#include "module/interface/qzmode.h"
#include "module/rx/demod.h"
#include "module/rx/receive_path.h"
#include "module/tx/transmitter.h"

namespace {
// Destroyed when the library is unloaded, which deletes the engine.
std::unique_ptr<CRttyDemod> g_engine;

// A store on the stack for one operation, opened as every user of the module's settings opens it.
struct SettingsStore {
  CReadConfig config;
  SettingsStore() { config.Create(kSettingsPath, 1); }
};
}  // namespace

CRttyDemod* ModuleEngine() {
  return g_engine.get();
}

void ApplySettings(CRttyDemod* engine, const RttySettings& s) {
  if (engine) {
    engine->Reset();
    engine->SetReverse(s.reverse);
    engine->SetPolarity(s.polarity);
    engine->SetDataBits(s.bits);
    engine->SetBaud(s.baud);
  }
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
    g_engine.reset();  // the old engine goes before the new one is made
    g_engine.reset(new (std::nothrow) CRttyDemod());
    if (g_engine) g_engine->SetCallbacks(OnWordReceived, OnByteReceived);
    ApplySettings(g_engine.get(), settings);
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
