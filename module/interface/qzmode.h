// qzmode.h - the calling contract between a mode module and its host.
//
// A mode module is a shared library (QZ_RTTY.so here, a DLL on Windows) that
// exports the plain functions below with C linkage. A host loads the library
// at run time, looks up GetQZSetup (a library without it is not a mode
// module) and then looks up every other export by name; a missing export is
// a missing feature, never an error.
//
// Conventions that hold for every export:
//  * Audio is signed 16-bit mono at 8000 samples per second in native byte
//    order. Sample buffers are plain arrays owned by the caller; the module
//    never keeps a pointer to one past the call.
//  * Wide text is UTF-16 (char16_t); narrow text is multibyte text in the
//    current C locale. Text buffers are owned by the caller.
//  * Results are counts or 0/1 flags. No export throws or logs; a failure
//    shows only in the result.
//  * The module takes no locks: all exports share module-wide state and must
//    be called from one thread at a time.
//
// Calling order:
//  1. GetQZSetup: at any time, any number of times, also on a library that
//     is unloaded right afterwards (discovery does exactly that).
//  2. InitQZMode before any other export. It may be called again: it re-reads
//     the settings and replaces the receive engine. Before the first call the
//     settings are all zero, so the encoders produce no samples.
//  3. Then, in any order and any number of times, every other export. The
//     transmitter's phase and shift, and the receiver's queues and shift,
//     carry over from call to call.
//  4. Unloading the library deletes the receive engine.
#ifndef QZMODE_H
#define QZMODE_H

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define QZ_CALL __stdcall
#define QZ_EXPORT __declspec(dllexport)
#else
#define QZ_CALL
#define QZ_EXPORT __attribute__((visibility("default")))
#endif

// The setup record a module fills in GetQZSetup. It crosses the library
// boundary, so its layout is fixed to the byte.
struct QZSetupInfo {
  // Set by the caller to the size of its record before the call; a module
  // refuses a record smaller than 544 bytes.
  uint32_t size;
  // The mode's display name, zero-terminated UTF-16. Hosts use at most the
  // first 256 characters.
  char16_t displayName[258];
  // Written as 32 by this module; read by nothing in the system.
  int32_t reserved1;
  // Written as 0 by this module; read by nothing in the system.
  int32_t reserved2;
  // Nonzero: the module offers no audio interface.
  int32_t noAudioInterface;
  // Not written by the module; the host zero-fills the whole record.
  uint8_t unused[12];
};

static_assert(sizeof(QZSetupInfo) == 544, "QZSetupInfo is 544 bytes");
static_assert(offsetof(QZSetupInfo, size) == 0);
static_assert(offsetof(QZSetupInfo, displayName) == 4);
static_assert(offsetof(QZSetupInfo, reserved1) == 520);
static_assert(offsetof(QZSetupInfo, reserved2) == 524);
static_assert(offsetof(QZSetupInfo, noAudioInterface) == 528);
static_assert(offsetof(QZSetupInfo, unused) == 532);

// The command identifier of the only button of the module's toolbar.
inline constexpr unsigned kQZToolbarCommand = 32771;

extern "C" {

// Fills *info. Returns 1 when filled; 0, writing nothing, when info is null
// or info->size < 544. Needs no InitQZMode and touches no module state.
QZ_EXPORT int QZ_CALL GetQZSetup(QZSetupInfo* info);

// Reads the stored settings, replaces the receive engine and configures the
// engine and the transmitter. sampleRate is ignored (the module works at
// 8000 Hz only). Always returns 1. Must not overlap any other export.
QZ_EXPORT int QZ_CALL InitQZMode(double sampleRate);

// Encodes `length` UTF-16 units of `text` (not scanned for a terminator) into
// at most `capacity` samples at `samples`. Returns the samples written.
// Characters that no longer fit are dropped; a frame cut by the end of the
// buffer is not continued by the next call (only the tone phase is). Both
// buffers are the caller's.
QZ_EXPORT int QZ_CALL EncodeQZDataW(int16_t* samples, int capacity, const char16_t* text,
                                    int length);

// As EncodeQZDataW for narrow text: reads at most `length` bytes, stopping at a
// zero byte, converted in the current locale. An invalid multibyte sequence
// yields 0 samples.
QZ_EXPORT int QZ_CALL EncodeQZDataA(int16_t* samples, int capacity, const char* text, int length);

// Feeds `count` samples (samples may be null when count <= 0) to the receiver,
// then drains at most `capacity` decoded characters into `out` (not
// terminated). Returns the characters written. Characters may come out one or
// more calls after the samples that carried them; a final call with no
// samples drains what is queued.
QZ_EXPORT int QZ_CALL DecodeQZDataW(const int16_t* samples, int count, char16_t* out, int capacity);

// As DecodeQZDataW with a narrow buffer of `capacity` bytes, each character
// up to U+00FF becoming one byte. Returns the bytes written, or -1 when a
// decoded character has no single-byte form (the bytes before it are written
// and the rest of this call's characters are lost).
QZ_EXPORT int QZ_CALL DecodeQZDataA(const int16_t* samples, int count, char* out, int capacity);

// Writes the configured idle signal into at most `capacity` samples and
// returns the count; 0 means no idle signal is configured (not an error).
QZ_EXPORT int QZ_CALL GetQZTwiddle(int16_t* samples, int capacity);

// The module's internal sample rate: 8000.0.
QZ_EXPORT double QZ_CALL GetQZInternalFrequency(void);

// Creates the module's toolbar as a child of `parent` (a QWidget*) and returns
// it (a QToolBar*), or null when no toolbar can be made. `style` is the
// host's extra window style and `id` its control identifier. The caller owns
// the toolbar: it places it, and closes it before it unloads the module. The
// toolbar holds stock Qt objects only; its one action carries the command
// identifier kQZToolbarCommand as its data, which the host routes to
// DoQZCommand. The toolbar comes from the file QZ_RTTY.windows beside the
// module; without it (missing or broken) the result is null.
QZ_EXPORT void* QZ_CALL GetQZToolbar(void* parent, unsigned style, unsigned id);

// Offered every command identifier the host's dialog receives. Returns 1 when
// the command is the module's own (32771 flips the receive letters/figures
// shift), else 0 and changes nothing.
QZ_EXPORT int QZ_CALL DoQZCommand(unsigned command);

// Runs the module's modal setup dialog over `parent` (a QWidget*, may be
// null). Returns 1 when the user confirmed and the settings were stored and
// applied; 2 when cancelled, or when no dialog can be shown (no Qt
// application object in the process). The dialog comes from the file
// QZ_RTTY.windows beside the module; without it (missing or broken) the result is 2.
QZ_EXPORT int QZ_CALL InvokeQZSetup(void* parent);

// Stores `size` bytes at `data` (the caller's) as the module's opaque user
// data. Returns 1, also when the store is read-only and nothing was stored.
QZ_EXPORT int QZ_CALL SaveQZUserData(const uint8_t* data, unsigned size);

// Copies the stored user data to `buffer` (the caller's, `size` bytes), never
// writing more than `size` bytes. Returns 1 when a block was copied, 0 when
// none is stored (the buffer is then untouched).
QZ_EXPORT int QZ_CALL LoadQZUserData(uint8_t* buffer, unsigned size);

// mode 1 sets the receive shift to letters, 2 to figures, anything else flips
// it. The first two arguments are ignored. Returns 0.
QZ_EXPORT int QZ_CALL InvokeQZFunc1(unsigned a, unsigned b, int mode);

// Always 0: the module never reports pending data this way.
QZ_EXPORT int QZ_CALL HasQZData(void);

}  // extern "C"

// Function-pointer types for hosts that bind the exports by name.
using PFN_GetQZSetup = int(QZ_CALL*)(QZSetupInfo*);
using PFN_InitQZMode = int(QZ_CALL*)(double);
using PFN_EncodeQZDataW = int(QZ_CALL*)(int16_t*, int, const char16_t*, int);
using PFN_EncodeQZDataA = int(QZ_CALL*)(int16_t*, int, const char*, int);
using PFN_DecodeQZDataW = int(QZ_CALL*)(const int16_t*, int, char16_t*, int);
using PFN_DecodeQZDataA = int(QZ_CALL*)(const int16_t*, int, char*, int);
using PFN_GetQZTwiddle = int(QZ_CALL*)(int16_t*, int);
using PFN_GetQZInternalFrequency = double(QZ_CALL*)(void);
using PFN_GetQZToolbar = void*(QZ_CALL*)(void*, unsigned, unsigned);
using PFN_DoQZCommand = int(QZ_CALL*)(unsigned);
using PFN_InvokeQZSetup = int(QZ_CALL*)(void*);
using PFN_SaveQZUserData = int(QZ_CALL*)(const uint8_t*, unsigned);
using PFN_LoadQZUserData = int(QZ_CALL*)(uint8_t*, unsigned);
using PFN_InvokeQZFunc1 = int(QZ_CALL*)(unsigned, unsigned, int);
using PFN_HasQZData = int(QZ_CALL*)(void);

#endif  // QZMODE_H
