// The mode module the bench works with: its library loaded afresh, started
// with InitQZMode and its entry points bound by name. Every call into the
// module goes through here, and the counts it returns are held to the
// capacity passed, so a misbehaving module cannot make the bench read or
// write past its buffers.
#ifndef QZ_HOST_BOUND_MODULE_H
#define QZ_HOST_BOUND_MODULE_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "module/interface/qzmode.h"

namespace qz::modules {
class SharedLibrary;
}

namespace qz::bench {

// The sample rate the bench runs modules at.
inline constexpr double kSampleRate = 8000.0;
// Capacity of the sample block handed to the encoders, in samples.
inline constexpr int kEncodeBlockSamples = 16000;
// Capacity of the text buffer handed to the decoders, in characters.
inline constexpr int kDecodeTextCapacity = 4096;

class BoundModule {
 public:
  struct EntryPoints {
    PFN_GetQZInternalFrequency getInternalFrequency = nullptr;
    PFN_GetQZTwiddle getTwiddle = nullptr;
    PFN_EncodeQZDataA encodeA = nullptr;
    PFN_DecodeQZDataA decodeA = nullptr;
    PFN_EncodeQZDataW encodeW = nullptr;
    PFN_DecodeQZDataW decodeW = nullptr;
    PFN_GetQZToolbar getToolbar = nullptr;
    PFN_DoQZCommand doCommand = nullptr;
    PFN_LoadQZUserData loadUserData = nullptr;
    PFN_SaveQZUserData saveUserData = nullptr;
    PFN_InvokeQZSetup invokeSetup = nullptr;
  };

  BoundModule();
  ~BoundModule();
  BoundModule(const BoundModule&) = delete;
  BoundModule& operator=(const BoundModule&) = delete;

  // Runs just before the library is unloaded, so that whatever the module
  // made (its toolbar) is gone before its code is.
  void SetBeforeUnload(std::function<void()> hook) { beforeUnload_ = std::move(hook); }

  // Unloads the bound library, if any, then loads `path` afresh, calls its
  // InitQZMode(8000.0) and binds the entry points it has. Returns false, with
  // nothing bound, when the library does not load.
  bool Bind(const std::string& path);
  // Unloads the library; every entry point becomes absent.
  void Unbind();

  bool loaded() const { return library_ != nullptr; }
  const EntryPoints& entryPoints() const { return fn_; }
  bool HasEncoder() const { return fn_.encodeW || fn_.encodeA; }
  bool HasDecoder() const { return fn_.decodeW || fn_.decodeA; }
  bool HasTwiddle() const { return fn_.getTwiddle != nullptr; }
  bool HasSetup() const { return fn_.invokeSetup != nullptr; }

  // The idle signal into block[0..capacity); 0 without GetQZTwiddle.
  int Twiddle(int16_t* block, int capacity);
  // One character into block[0..capacity): through EncodeQZDataW with the
  // character and a zero after it, else EncodeQZDataA with its low 8 bits.
  int EncodeCharacter(int16_t* block, int capacity, char16_t c);
  // Feeds `count` samples (none with a null block) to the decoder, preferring
  // the wide one, and replaces `text` with what it returned, up to its first
  // zero character. Narrow text is converted in the current locale; a byte
  // the locale cannot convert is read as Latin-1 (the RTTY module's narrow
  // decoder writes Latin-1 whatever the locale), so in the C locale bytes
  // from 0x80 on become U+0080..U+00FF rather than U+FFFD. Returns the
  // module's count, held to kDecodeTextCapacity; 0 or less means nothing came
  // (and -1 from a narrow decoder that could not convert).
  int Decode(const int16_t* block, int count, std::u16string* text);
  // Offers a command to DoQZCommand: true when the module claims it.
  bool Command(unsigned id);
  // Runs the module's setup dialog over `parent`; false without one.
  bool InvokeSetup(void* parent);
  // The module's toolbar for `parent`, or null.
  void* CreateToolbar(void* parent, unsigned style, unsigned id);

 private:
  std::unique_ptr<modules::SharedLibrary> library_;
  EntryPoints fn_;
  std::function<void()> beforeUnload_;
};

// A count a module returned for a buffer of `capacity`, held to 0..capacity.
int ClampCount(int count, int capacity);

}  // namespace qz::bench

#endif
