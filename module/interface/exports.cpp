// The module's fifteen exports, each a thin call on the module's one state
// or its store. None lets an exception out: a failure shows only in its
// result.
#include "module/interface/module_state.h"
#include "module/interface/qzmode.h"
#include "module/interface/settings_store.h"
#include "module/interface/window_services.h"

namespace {
// Made as the module is loaded (the windows companion's path is resolved
// then) and destroyed as it is unloaded: the decoder, the pool's threads and
// the companion go with it.
ModuleState g_module;
}  // namespace

ModuleState& TheModule() {
  return g_module;
}

extern "C" QZ_EXPORT int QZ_CALL GetQZSetup(QZSetupInfo* info) {
  if (info == nullptr || info->size < sizeof(QZSetupInfo)) return 0;
  static constexpr char16_t kName[] = u"RTTY";
  for (size_t i = 0; i < sizeof(kName) / sizeof(kName[0]); ++i) info->displayName[i] = kName[i];
  info->reserved1 = 32;
  info->reserved2 = 0;
  info->noAudioInterface = 0;
  return 1;
}

extern "C" QZ_EXPORT int QZ_CALL InitQZMode(double) {
  try {
    SettingsStore store;
    g_module.Init(store.Read());
  } catch (...) {
  }
  return 1;
}

extern "C" QZ_EXPORT int QZ_CALL EncodeQZDataW(int16_t* samples, int capacity, const char16_t* text,
                                               int length) {
  return g_module.EncodeW(samples, capacity, text, length);
}

extern "C" QZ_EXPORT int QZ_CALL EncodeQZDataA(int16_t* samples, int capacity, const char* text,
                                               int length) {
  return g_module.EncodeA(samples, capacity, text, length);
}

extern "C" QZ_EXPORT int QZ_CALL DecodeQZDataW(const int16_t* samples, int count, char16_t* out,
                                               int capacity) {
  return g_module.DecodeW(samples, count, out, capacity);
}

extern "C" QZ_EXPORT int QZ_CALL DecodeQZDataA(const int16_t* samples, int count, char* out,
                                               int capacity) {
  return g_module.DecodeA(samples, count, out, capacity);
}

extern "C" QZ_EXPORT int QZ_CALL GetQZTwiddle(int16_t* samples, int capacity) {
  return g_module.Idle(samples, capacity);
}

extern "C" QZ_EXPORT double QZ_CALL GetQZInternalFrequency(void) {
  return 8000.0;
}

extern "C" QZ_EXPORT int QZ_CALL DoQZCommand(unsigned command) {
  return g_module.Command(command);
}

// The two window exports. On Windows the windows are the DLL's own, and so
// are these exports (module/ui/win32/window_exports_win32.cpp).
#if !defined(_WIN32)
extern "C" QZ_EXPORT void* QZ_CALL GetQZToolbar(void* parent, unsigned style, unsigned id) {
  if (!parent) return nullptr;
  const QzWindowFunctions* windows = g_module.Windows().Functions(ModuleWindowServices());
  return windows ? windows->makeToolbar(parent, style, id) : nullptr;
}

extern "C" QZ_EXPORT int QZ_CALL InvokeQZSetup(void* parent) {
  // Without an application object no window can be shown: nothing is loaded.
  if (!MayHaveApplication()) return 2;
  const QzWindowFunctions* windows = g_module.Windows().Functions(ModuleWindowServices());
  return windows ? windows->runSetup(parent) : 2;
}
#endif

extern "C" QZ_EXPORT int QZ_CALL SaveQZUserData(const uint8_t* data, unsigned size) {
  try {
    SettingsStore store;
    store.SaveUserData(data, size);
  } catch (...) {
  }
  return 1;
}

extern "C" QZ_EXPORT int QZ_CALL LoadQZUserData(uint8_t* buffer, unsigned size) {
  try {
    SettingsStore store;
    return store.LoadUserData(buffer, size);
  } catch (...) {
    return 0;
  }
}

extern "C" QZ_EXPORT int QZ_CALL InvokeQZFunc1(unsigned, unsigned, int mode) {
  g_module.ShiftFunction(mode);
  return 0;
}

extern "C" QZ_EXPORT int QZ_CALL HasQZData(void) {
  return 0;
}
