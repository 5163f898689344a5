/* qzmode.h - the calling contract between a mode module and its host.
 *
 * Valid C99 and C++11 or later. A mode module is a shared library
 * (QZ_RTTY.so here, a DLL on Windows) that exports the plain functions below
 * with C linkage. A host loads the library at run time, looks up GetQZSetup
 * (a library without it is not a mode module) and then looks up every other
 * export by name; a missing export is a missing feature, never an error.
 *
 * A module's own build defines QZ_BUILDING_MODULE before including this
 * header, so that QZ_EXPORT exports what it marks. A host defines nothing:
 * for it QZ_EXPORT is empty and the declarations serve as prototypes, and
 * the PFN_* types at the end bind the exports by name.
 *
 * Conventions that hold for every export:
 *  - Audio is signed 16-bit mono at 8000 samples per second in native byte
 *    order. Wide text is UTF-16 (QZChar16: char16_t in C++, uint_least16_t
 *    in C); narrow text is multibyte text in the current C locale.
 *  - Every buffer is the caller's: the module reads or writes it only during
 *    the call and never keeps a pointer to it.
 *  - Results are counts or 0/1 flags. No export throws or logs; a failure
 *    shows only in the result.
 *
 * Calling order:
 *  1. GetQZSetup: at any time, any number of times, also on a library that
 *     is unloaded right afterwards (discovery does exactly that).
 *  2. InitQZMode before any other export. It may be called again: it re-reads
 *     the settings and replaces the receive decoder. Before the first call
 *     the settings are all zero, so the encoders produce no samples.
 *  3. Then, in any order and any number of times, every other export. The
 *     transmitter's phase and shift, and the receiver's queues and shift,
 *     carry over from call to call.
 *  4. Unloading the library deletes the receive decoder and ends the
 *     module's worker threads.
 *
 * Every export is described in one fixed form:
 *   Args:     each argument
 *   Buffers:  who owns each buffer and how much of it the module touches
 *   Returns:  the result
 *   When:     when it may be called
 *   Thread:   one of the three rules below
 *
 * The thread rules. The module takes no locks: all exports share one
 * module-wide state, and the HOST SERIALISES ALL CALLS - no two exports run
 * at the same time, from any threads. Within that:
 *   [any thread]     the call may come from any thread of the host.
 *   [window thread]  the call must come from the thread that runs the host's
 *                    Qt application (the thread that owns `parent`).
 *   [any thread, workers]  as [any thread]; during the call the module may
 *                    run up to 3 worker threads of its own (one fewer than
 *                    the cores the process may run on, at most 4 in all with
 *                    the caller; fewer when the system refuses threads),
 *                    started by the first call that feeds at least 16384
 *                    samples to the fixed-point demodulator while the
 *                    process may run on more than one core. Shorter calls,
 *                    the weak-signal decoder and the Windows build decode on
 *                    the calling thread alone (for short calls waking a
 *                    thread would cost more than it saves; a DLL cannot
 *                    join threads while it is unloaded).
 *                    A call wakes only as many of them as its block has
 *                    work for (about one per 4096 samples), once for every
 *                    262144 samples: long blocks make the most of them. They
 *                    touch the call's buffers only until it returns; a
 *                    worker with nothing to do sleeps at once (no spinning,
 *                    no CPU time) until a later call wakes it, and all are ended
 *                    and joined when the library is unloaded. A host that
 *                    breaks serialisation with two decode calls at once is
 *                    not left hanging: the call that comes second returns 0
 *                    at once and feeds nothing.
 */
#ifndef QZMODE_H
#define QZMODE_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define QZ_CALL __stdcall
#else
#define QZ_CALL
#endif

#if !defined(QZ_BUILDING_MODULE)
#define QZ_EXPORT
#elif defined(_WIN32)
#define QZ_EXPORT __declspec(dllexport)
#else
#define QZ_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
typedef char16_t QZChar16;
#else
typedef uint_least16_t QZChar16;
#endif

/* The setup record a module fills in GetQZSetup. It crosses the library
 * boundary, so its layout is fixed to the byte. */
typedef struct QZSetupInfo {
  /* Set by the caller to the size of its record before the call; a module
   * refuses a record smaller than 544 bytes. */
  uint32_t size;
  /* The mode's display name, zero-terminated UTF-16. Hosts use at most the
   * first 256 characters. */
  QZChar16 displayName[258];
  /* Written as 32 by this module; read by nothing in the system. */
  int32_t reserved1;
  /* Written as 0 by this module; read by nothing in the system. */
  int32_t reserved2;
  /* Nonzero: the module offers no audio interface. */
  int32_t noAudioInterface;
  /* Not written by the module; the host zero-fills the whole record. */
  uint8_t unused[12];
} QZSetupInfo;

#ifdef __cplusplus
#define QZ_LAYOUT_CHECK(name, cond) static_assert(cond, #name)
#else
/* C99 has no static assertion: an array of negative size fails to compile. */
#define QZ_LAYOUT_CHECK(name, cond) typedef char qz_layout_##name[(cond) ? 1 : -1]
#endif
QZ_LAYOUT_CHECK(size_is_544, sizeof(QZSetupInfo) == 544);
QZ_LAYOUT_CHECK(size_at_0, offsetof(QZSetupInfo, size) == 0);
QZ_LAYOUT_CHECK(displayName_at_4, offsetof(QZSetupInfo, displayName) == 4);
QZ_LAYOUT_CHECK(reserved1_at_520, offsetof(QZSetupInfo, reserved1) == 520);
QZ_LAYOUT_CHECK(reserved2_at_524, offsetof(QZSetupInfo, reserved2) == 524);
QZ_LAYOUT_CHECK(noAudioInterface_at_528, offsetof(QZSetupInfo, noAudioInterface) == 528);
QZ_LAYOUT_CHECK(unused_at_532, offsetof(QZSetupInfo, unused) == 532);
#undef QZ_LAYOUT_CHECK

/* The command identifier of the only button of the module's toolbar. */
#define QZ_TOOLBAR_COMMAND 32771u

#ifdef __cplusplus
extern "C" {
#endif

/* GetQZSetup: describes the module.
 *   Args:     info: the record to fill; info->size set by the caller.
 *   Buffers:  *info is the caller's; written only when it is filled.
 *   Returns:  1 when filled; 0, writing nothing, when info is null or
 *             info->size < 544.
 *   When:     at any time, also before InitQZMode; touches no module state.
 *   Thread:   [any thread] */
QZ_EXPORT int QZ_CALL GetQZSetup(QZSetupInfo* info);

/* InitQZMode: reads the stored settings, replaces the receive decoder and
 * configures it and the transmitter.
 *   Args:     sampleRate: ignored (the module works at 8000 Hz only).
 *   Buffers:  none.
 *   Returns:  1, always.
 *   When:     first after loading, before every export but GetQZSetup; again
 *             at any time to apply changed settings.
 *   Thread:   [any thread] */
QZ_EXPORT int QZ_CALL InitQZMode(double sampleRate);

/* EncodeQZDataW: encodes text into samples.
 *   Args:     samples, capacity: where to write, at most capacity samples;
 *             text, length: length UTF-16 units (not scanned for a
 *             terminator).
 *   Buffers:  both the caller's; text is only read.
 *   Returns:  the samples written. Characters that no longer fit are
 *             dropped; a frame cut by the end of the buffer is not continued
 *             by the next call (only the tone phase is).
 *   When:     after InitQZMode.
 *   Thread:   [any thread] */
QZ_EXPORT int QZ_CALL EncodeQZDataW(int16_t* samples, int capacity, const QZChar16* text,
                                    int length);

/* EncodeQZDataA: as EncodeQZDataW for narrow text.
 *   Args:     samples, capacity: as EncodeQZDataW; text, length: at most
 *             length bytes, stopping at a zero byte, converted in the
 *             current locale.
 *   Buffers:  both the caller's; text is only read.
 *   Returns:  the samples written; 0 for an invalid multibyte sequence.
 *   When:     after InitQZMode.
 *   Thread:   [any thread] */
QZ_EXPORT int QZ_CALL EncodeQZDataA(int16_t* samples, int capacity, const char* text, int length);

/* DecodeQZDataW: feeds samples to the receiver and drains decoded text.
 *   Args:     samples, count: count samples (samples may be null when
 *             count <= 0); out, capacity: room for capacity characters.
 *   Buffers:  both the caller's; samples is only read; out is not
 *             terminated.
 *   Returns:  the characters written. Characters may come out one or more
 *             calls after the samples that carried them; a final call with
 *             no samples drains what is queued. 0, feeding nothing, when
 *             called while another decode call (W or A) runs on another
 *             thread.
 *   When:     after InitQZMode.
 *   Thread:   [any thread, workers] */
QZ_EXPORT int QZ_CALL DecodeQZDataW(const int16_t* samples, int count, QZChar16* out, int capacity);

/* DecodeQZDataA: as DecodeQZDataW with a narrow buffer.
 *   Args:     samples, count: as DecodeQZDataW; out, capacity: room for
 *             capacity bytes, each character up to U+00FF becoming one byte.
 *   Buffers:  both the caller's; samples is only read; out is not
 *             terminated.
 *   Returns:  the bytes written, or -1 when a decoded character has no
 *             single-byte form (the bytes before it are written and the rest
 *             of this call's characters are lost); 0, feeding nothing, when
 *             called while another decode call runs, as DecodeQZDataW.
 *   When:     after InitQZMode.
 *   Thread:   [any thread, workers] */
QZ_EXPORT int QZ_CALL DecodeQZDataA(const int16_t* samples, int count, char* out, int capacity);

/* GetQZTwiddle: writes the configured idle signal.
 *   Args:     samples, capacity: where to write, at most capacity samples.
 *   Buffers:  the caller's.
 *   Returns:  the samples written; 0 when no idle signal is configured (not
 *             an error).
 *   When:     after InitQZMode.
 *   Thread:   [any thread] */
QZ_EXPORT int QZ_CALL GetQZTwiddle(int16_t* samples, int capacity);

/* GetQZInternalFrequency: the module's internal sample rate.
 *   Args:     none.
 *   Buffers:  none.
 *   Returns:  8000.0.
 *   When:     after InitQZMode.
 *   Thread:   [any thread] */
QZ_EXPORT double QZ_CALL GetQZInternalFrequency(void);

/* GetQZToolbar: creates the module's toolbar.
 *   Args:     parent: a QWidget*, the toolbar's parent; style: the host's
 *             extra window style; id: its control identifier.
 *   Buffers:  none. The toolbar returned is the caller's: it places it, and
 *             closes it before it unloads the module.
 *   Returns:  the toolbar (a QToolBar*), or null when parent is null or no
 *             toolbar can be made. It holds stock Qt objects only; its one
 *             action carries QZ_TOOLBAR_COMMAND as its data, which the host
 *             routes to DoQZCommand. It comes from the file QZ_RTTY.windows
 *             beside the module; without it (missing or broken) the result
 *             is null.
 *   When:     after InitQZMode, with a Qt application object in the process.
 *   Thread:   [window thread] */
QZ_EXPORT void* QZ_CALL GetQZToolbar(void* parent, unsigned style, unsigned id);

/* DoQZCommand: offered every command identifier the host's dialog receives.
 *   Args:     command: the identifier.
 *   Buffers:  none.
 *   Returns:  1 when the command is the module's own (QZ_TOOLBAR_COMMAND
 *             flips the receive letters/figures shift), else 0 and changes
 *             nothing.
 *   When:     after InitQZMode.
 *   Thread:   [any thread] */
QZ_EXPORT int QZ_CALL DoQZCommand(unsigned command);

/* InvokeQZSetup: runs the module's modal setup dialog.
 *   Args:     parent: a QWidget* to centre over, or null.
 *   Buffers:  none.
 *   Returns:  1 when the user confirmed and the settings were stored and
 *             applied; 2 when cancelled, or when no dialog can be shown (no
 *             Qt application object in the process, or the file
 *             QZ_RTTY.windows beside the module missing or broken).
 *   When:     after InitQZMode.
 *   Thread:   [window thread] */
QZ_EXPORT int QZ_CALL InvokeQZSetup(void* parent);

/* SaveQZUserData: stores the module's opaque user data.
 *   Args:     data, size: size bytes to store.
 *   Buffers:  data is the caller's, only read.
 *   Returns:  1, also when the store is read-only and nothing was stored.
 *   When:     after InitQZMode.
 *   Thread:   [any thread] */
QZ_EXPORT int QZ_CALL SaveQZUserData(const uint8_t* data, unsigned size);

/* LoadQZUserData: copies the stored user data.
 *   Args:     buffer, size: room for size bytes.
 *   Buffers:  the caller's; never more than size bytes are written.
 *   Returns:  1 when a block was copied, 0 when none is stored (the buffer
 *             is then untouched).
 *   When:     after InitQZMode.
 *   Thread:   [any thread] */
QZ_EXPORT int QZ_CALL LoadQZUserData(uint8_t* buffer, unsigned size);

/* InvokeQZFunc1: sets the receive shift.
 *   Args:     a, b: ignored; mode: 1 letters, 2 figures, anything else
 *             flips it.
 *   Buffers:  none.
 *   Returns:  0.
 *   When:     after InitQZMode.
 *   Thread:   [any thread] */
QZ_EXPORT int QZ_CALL InvokeQZFunc1(unsigned a, unsigned b, int mode);

/* HasQZData: whether data is pending.
 *   Args:     none.
 *   Buffers:  none.
 *   Returns:  0: the module never reports pending data this way.
 *   When:     after InitQZMode.
 *   Thread:   [any thread] */
QZ_EXPORT int QZ_CALL HasQZData(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* Function-pointer types for hosts that bind the exports by name. */
typedef int(QZ_CALL* PFN_GetQZSetup)(QZSetupInfo*);
typedef int(QZ_CALL* PFN_InitQZMode)(double);
typedef int(QZ_CALL* PFN_EncodeQZDataW)(int16_t*, int, const QZChar16*, int);
typedef int(QZ_CALL* PFN_EncodeQZDataA)(int16_t*, int, const char*, int);
typedef int(QZ_CALL* PFN_DecodeQZDataW)(const int16_t*, int, QZChar16*, int);
typedef int(QZ_CALL* PFN_DecodeQZDataA)(const int16_t*, int, char*, int);
typedef int(QZ_CALL* PFN_GetQZTwiddle)(int16_t*, int);
typedef double(QZ_CALL* PFN_GetQZInternalFrequency)(void);
typedef void*(QZ_CALL* PFN_GetQZToolbar)(void*, unsigned, unsigned);
typedef int(QZ_CALL* PFN_DoQZCommand)(unsigned);
typedef int(QZ_CALL* PFN_InvokeQZSetup)(void*);
typedef int(QZ_CALL* PFN_SaveQZUserData)(const uint8_t*, unsigned);
typedef int(QZ_CALL* PFN_LoadQZUserData)(uint8_t*, unsigned);
typedef int(QZ_CALL* PFN_InvokeQZFunc1)(unsigned, unsigned, int);
typedef int(QZ_CALL* PFN_HasQZData)(void);

#endif /* QZMODE_H */
