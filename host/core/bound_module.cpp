/*
 * Loads one mode module at a time and forwards the bench's calls to it through the function
 * pointers in fn_. Bind fills those pointers and Unbind empties them, so a null pointer stands
 * both for no library and for an entry point the module lacks, and each wrapper tests its own
 * before calling. The encoder and decoder wrappers prefer the wide entry point and fall back to
 * the narrow one, with Widen turning narrow output into UTF-16.
 */
#include "host/core/bound_module.h"

#include <cuchar>
#include <cwchar>

#include "host/core/resident_toolkit.h"
#include "platform/modules/shared_library.h"

namespace qz::bench {

// For a capacity of 16000, a returned -1 becomes 0 and 20000 becomes 16000.
int ClampCount(int count, int capacity) {
  if (count < 0) return 0;
  return count > capacity ? capacity : count;
}

// Defined here because the header only declares SharedLibrary, and destroying the unique_ptr needs
// the complete type.
BoundModule::BoundModule() = default;

BoundModule::~BoundModule() {
  Unbind();
}

void BoundModule::Unbind() {
  // The hook runs while the module's code is still mapped, and only when a library is loaded, so a
  // second Unbind does nothing more. The pointers are cleared before the library goes, so none is
  // left pointing into it.
  if (library_ && beforeUnload_) beforeUnload_();
  fn_ = {};
  library_.reset();
}

bool BoundModule::Bind(const std::string& path) {
  Unbind();
  library_ = modules::SharedLibrary::Open(path);
  // Unbind has already emptied fn_, so a failed load leaves no entry point of the previous module
  // behind.
  if (!library_) return false;
  KeepToolkitResident();
  // A module without InitQZMode still binds; one that has it is started before any other entry
  // point is called.
  if (auto init = library_->Function<PFN_InitQZMode>("InitQZMode")) init(kSampleRate);
  const modules::SharedLibrary& lib = *library_;
  fn_.getInternalFrequency = lib.Function<PFN_GetQZInternalFrequency>("GetQZInternalFrequency");
  fn_.getTwiddle = lib.Function<PFN_GetQZTwiddle>("GetQZTwiddle");
  fn_.encodeA = lib.Function<PFN_EncodeQZDataA>("EncodeQZDataA");
  fn_.decodeA = lib.Function<PFN_DecodeQZDataA>("DecodeQZDataA");
  fn_.encodeW = lib.Function<PFN_EncodeQZDataW>("EncodeQZDataW");
  fn_.decodeW = lib.Function<PFN_DecodeQZDataW>("DecodeQZDataW");
  fn_.getToolbar = lib.Function<PFN_GetQZToolbar>("GetQZToolbar");
  fn_.doCommand = lib.Function<PFN_DoQZCommand>("DoQZCommand");
  fn_.loadUserData = lib.Function<PFN_LoadQZUserData>("LoadQZUserData");
  fn_.saveUserData = lib.Function<PFN_SaveQZUserData>("SaveQZUserData");
  fn_.invokeSetup = lib.Function<PFN_InvokeQZSetup>("InvokeQZSetup");
  return true;
}

int BoundModule::Twiddle(int16_t* block, int capacity) {
  if (!fn_.getTwiddle) return 0;
  return ClampCount(fn_.getTwiddle(block, capacity), capacity);
}

int BoundModule::EncodeCharacter(int16_t* block, int capacity, char16_t c) {
  if (fn_.encodeW) {
    const char16_t text[2] = {c, 0};
    return ClampCount(fn_.encodeW(block, capacity, text, 1), capacity);
  }
  if (fn_.encodeA) {
    // A character above 0xFF loses its high byte: U+20AC is sent as 0xAC.
    const char text[2] = {static_cast<char>(c & 0xff), 0};
    return ClampCount(fn_.encodeA(block, capacity, text, 1), capacity);
  }
  return 0;
}

namespace {

// Narrow decoder output to UTF-16 in the current locale. A byte the locale
// cannot convert (every byte from 0x80 on in the C locale, a stray byte in a
// UTF-8 one) is taken as Latin-1, as the RTTY module writes its narrow text,
// so no byte is lost or turned into U+FFFD.
std::u16string Widen(const char* text, size_t length) {
  std::u16string wide;
  std::mbstate_t state{};
  const char* p = text;
  const char* end = text + length;
  while (p < end) {
    char16_t c = 0;
    const size_t r = std::mbrtoc16(&c, p, static_cast<size_t>(end - p), &state);
    if (r == static_cast<size_t>(-3)) {  // the second half of a surrogate pair
      wide += c;
      continue;
    }
    // Only one byte is consumed and the state is reset, so conversion restarts at the very next
    // byte. In a UTF-8 locale, a stray 0xE9 followed by 'a' gives U+00E9 and then 'a'.
    if (r == static_cast<size_t>(-1) || r == static_cast<size_t>(-2)) {
      wide += static_cast<char16_t>(static_cast<unsigned char>(*p));
      state = {};
      ++p;
      continue;
    }
    wide += c;
    // A result of 0 means a zero character was converted, which still takes up one byte.
    p += r == 0 ? 1 : r;
  }
  return wide;
}

}  // namespace

int BoundModule::Decode(const int16_t* block, int count, std::u16string* text) {
  text->clear();
  if (fn_.decodeW) {
    // Zeroed, so that a module that claims more than it wrote shows nothing stale.
    char16_t buffer[kDecodeTextCapacity + 1] = {};
    // The capacity passed leaves out the buffer's last element, which keeps room for the zero
    // written at buffer[kept].
    const int n = fn_.decodeW(block, count, buffer, kDecodeTextCapacity);
    const int kept = ClampCount(n, kDecodeTextCapacity);
    buffer[kept] = 0;
    text->assign(buffer);
    // Negative counts pass through unclamped so that callers can tell them from 0: for n = -1 the
    // text is empty and -1 is returned, for n = 5000 both kept and the result are 4096.
    return n > kDecodeTextCapacity ? kDecodeTextCapacity : n;
  }
  if (fn_.decodeA) {
    char buffer[kDecodeTextCapacity + 1] = {};
    const int n = fn_.decodeA(block, count, buffer, kDecodeTextCapacity);
    const int kept = ClampCount(n, kDecodeTextCapacity);
    buffer[kept] = 0;
    *text = Widen(buffer, std::char_traits<char>::length(buffer));
    return n > kDecodeTextCapacity ? kDecodeTextCapacity : n;
  }
  return 0;
}

bool BoundModule::Command(unsigned id) {
  return fn_.doCommand && fn_.doCommand(id) != 0;
}

bool BoundModule::InvokeSetup(void* parent) {
  if (!fn_.invokeSetup) return false;
  fn_.invokeSetup(parent);
  return true;
}

void* BoundModule::CreateToolbar(void* parent, unsigned style, unsigned id) {
  return fn_.getToolbar ? fn_.getToolbar(parent, style, id) : nullptr;
}

}  // namespace qz::bench
