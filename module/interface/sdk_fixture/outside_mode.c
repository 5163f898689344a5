/* The smallest mode module: all fifteen exports, each doing the least its
 * contract allows. Its display name is "Outside". */
#include <qzmode.h>

/* A null record, or one whose size field is below this header's QZSetupInfo, is refused with 0
   before anything is written, so a shorter record is never overrun. */
QZ_EXPORT int QZ_CALL GetQZSetup(QZSetupInfo* info) {
  static const char kName[] = "Outside";
  unsigned i;
  if (info == NULL || info->size < sizeof(QZSetupInfo)) return 0;
  /* Widens one char at a time because the target holds QZChar16. sizeof counts the terminating
     zero, so "Outside" takes eight steps and arrives terminated. */
  for (i = 0; i < sizeof kName; ++i) info->displayName[i] = (QZChar16)kName[i];
  info->noAudioInterface = 0;
  return 1;
}

QZ_EXPORT int QZ_CALL InitQZMode(double sampleRate) {
  (void)sampleRate;
  return 1;
}

QZ_EXPORT int QZ_CALL EncodeQZDataW(int16_t* samples, int capacity, const QZChar16* text,
                                    int length) {
  (void)samples, (void)capacity, (void)text, (void)length;
  /* The result counts samples, so 0 tells the host that the buffer holds no audio. */
  return 0;
}

QZ_EXPORT int QZ_CALL EncodeQZDataA(int16_t* samples, int capacity, const char* text, int length) {
  (void)samples, (void)capacity, (void)text, (void)length;
  return 0;
}

QZ_EXPORT int QZ_CALL DecodeQZDataW(const int16_t* samples, int count, QZChar16* out,
                                    int capacity) {
  (void)samples, (void)count, (void)out, (void)capacity;
  /* Must be 0 even for empty calls: a host that drains by calling until 0 would otherwise never
     stop. */
  return 0;
}

QZ_EXPORT int QZ_CALL DecodeQZDataA(const int16_t* samples, int count, char* out, int capacity) {
  (void)samples, (void)count, (void)out, (void)capacity;
  return 0;
}

QZ_EXPORT int QZ_CALL GetQZTwiddle(int16_t* samples, int capacity) {
  (void)samples, (void)capacity;
  return 0;
}

QZ_EXPORT double QZ_CALL GetQZInternalFrequency(void) {
  return 8000.0;
}

QZ_EXPORT void* QZ_CALL GetQZToolbar(void* parent, unsigned style, unsigned id) {
  (void)parent, (void)style, (void)id;
  return NULL;
}

QZ_EXPORT int QZ_CALL DoQZCommand(unsigned command) {
  (void)command;
  return 0;
}

QZ_EXPORT int QZ_CALL InvokeQZSetup(void* parent) {
  (void)parent;
  return 2;
}

QZ_EXPORT int QZ_CALL SaveQZUserData(const uint8_t* data, unsigned size) {
  (void)data, (void)size;
  /* Reports success although nothing is kept; LoadQZUserData then returns 0 and leaves the buffer
     as it was. */
  return 1;
}

QZ_EXPORT int QZ_CALL LoadQZUserData(uint8_t* buffer, unsigned size) {
  (void)buffer, (void)size;
  return 0;
}

QZ_EXPORT int QZ_CALL InvokeQZFunc1(unsigned a, unsigned b, int mode) {
  (void)a, (void)b, (void)mode;
  return 0;
}

QZ_EXPORT int QZ_CALL HasQZData(void) {
  return 0;
}
