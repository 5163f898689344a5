#include "module/interface/qzmode.h"

extern "C" QZ_EXPORT int QZ_CALL GetQZSetup(QZSetupInfo* info) {
  if (info == nullptr || info->size < sizeof(QZSetupInfo)) return 0;
  static constexpr char16_t kName[] = u"RTTY";
  for (size_t i = 0; i < sizeof(kName) / sizeof(kName[0]); ++i) info->displayName[i] = kName[i];
  info->reserved1 = 32;
  info->reserved2 = 0;
  info->noAudioInterface = 0;
  return 1;
}

extern "C" QZ_EXPORT double QZ_CALL GetQZInternalFrequency(void) {
  return 8000.0;
}

extern "C" QZ_EXPORT int QZ_CALL HasQZData(void) {
  return 0;
}
