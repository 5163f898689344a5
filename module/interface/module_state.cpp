#include "module/interface/module_state.h"

#include <algorithm>
#include <array>
#include <new>

#include "module/interface/qzmode.h"
#include "module/rx/engine/demod.h"
#include "module/rx/receive_path.h"
#include "module/rx/weak/weak_demod.h"
#include "module/tx/text_encoder.h"

namespace {

// Makes a decoder of type T wired to `queues`, or null when it cannot be
// allocated.
template <ReceiveDecoder T>
std::unique_ptr<T> MakeDecoder(CharQueues& queues) {
  std::unique_ptr<T> decoder(new (std::nothrow) T());
  if (decoder) decoder->SetCallbacks(&CharQueues::PushWordTo, &CharQueues::PushByteTo, &queues);
  return decoder;
}

// Both decoders take the same calls with the same meaning.
template <ReceiveDecoder T>
void Apply(T* decoder, const RttySettings& s) {
  if (!decoder) return;
  decoder->Reset();
  decoder->SetReverse(s.reverse);
  decoder->SetPolarity(s.polarity);
  decoder->SetDataBits(s.bits);
  decoder->SetBaud(s.baud);
  // Only the weak-signal decoder has a squelch.
  if constexpr (requires { decoder->SetSquelch(true); }) decoder->SetSquelch(s.squelch);
}

// How the encode calls turn text into code words under the settings.
TextFraming FramingOf(const RttySettings& s, Shift& txShift) {
  return {s.bits, s.country, s.unshiftOnSpace, txShift};
}

}  // namespace

ModuleState::ModuleState() = default;
ModuleState::~ModuleState() = default;

void ModuleState::Init(const RttySettings& settings) {
  settings_ = settings;
  // The old decoder goes before the new one is made.
  engine_.reset();
  weak_.reset();
  if (settings_.decoder == RxDecoder::kWeak) {
    weak_ = MakeDecoder<CWeakRttyDemod>(queues_);
  } else {
    engine_ = MakeDecoder<CRttyDemod>(queues_);
  }
  ApplySettings();
}

void ModuleState::ApplySettings() {
  Apply(engine_.get(), settings_);
  Apply(weak_.get(), settings_);
  tx_.SetReverse(settings_.reverse);
  tx_.SetPolarity(settings_.polarity);
  tx_.SetDataBits(settings_.bits);
  tx_.SetBaud(settings_.baud);
}

void ModuleState::Commit(const RttySettings& values, const StoredIntWriter& write) {
  settings_ = values;
  WriteRttySettings(values, write);
  ApplySettings();
}

int ModuleState::EncodeW(int16_t* samples, int capacity, const char16_t* text, int length) {
  return EncodeText(tx_, text, length, FramingOf(settings_, txShift_), samples, capacity);
}

int ModuleState::EncodeA(int16_t* samples, int capacity, const char* text, int length) {
  return EncodeNarrowText(tx_, text, length, FramingOf(settings_, txShift_), samples, capacity);
}

int ModuleState::Idle(int16_t* samples, int capacity) {
  const IdleSignal idle{settings_.twiddle, settings_.twiddle2, settings_.bits};
  return GenerateIdle(tx_, idle, txShift_, samples, capacity);
}

int ModuleState::DecodeW(const int16_t* samples, int count, char16_t* out, int capacity) {
  if (decoding_.exchange(true, std::memory_order_acquire)) return 0;
  struct Release {
    std::atomic<bool>& flag;
    ~Release() { flag.store(false, std::memory_order_release); }
  } release{decoding_};
  if (weak_) {
    FeedSamples(history_, *weak_, samples, count, settings_.gain);
  } else {
    FeedSamples(history_, engine_.get(), &pool_, samples, count, settings_.gain);
  }
  const CharQueues::Conversion conversion{settings_.country, settings_.unshiftOnSpace, rxShift_};
  return queues_.Drain(settings_.bits, conversion, out, capacity);
}

int ModuleState::DecodeA(const int16_t* samples, int count, char* out, int capacity) {
  // A drain never yields more than a full queue, so this bound replaces a
  // buffer of `capacity` characters without changing what is drained.
  std::array<char16_t, CharQueues::kCapacity> wide;
  const int cap = out ? std::min<int>(capacity, CharQueues::kCapacity) : 0;
  const int r = DecodeW(samples, count, wide.data(), cap);
  for (int i = 0; i < r; ++i) {
    if (wide[static_cast<size_t>(i)] > 0xFF) return -1;  // no single-byte form
    out[i] = static_cast<char>(wide[static_cast<size_t>(i)]);
  }
  return r;
}

int ModuleState::Command(unsigned command) {
  if (command != QZ_TOOLBAR_COMMAND) return 0;
  ToggleRxShift();
  return 1;
}

void ModuleState::ShiftFunction(int mode) {
  if (mode == 1) {
    rxShift_ = Shift::Letters;
  } else if (mode == 2) {
    rxShift_ = Shift::Figures;
  } else {
    ToggleRxShift();
  }
}

void ModuleState::ToggleRxShift() {
  rxShift_ = Toggled(rxShift_);
}
