// What the receive path asks of a receive decoder, written once for both of
// them (the fixed-point engine and the weak-signal decoder).
#ifndef QZ_RX_DECODER_H
#define QZ_RX_DECODER_H

#include <concepts>
#include <cstdint>

// Receives one completed character; `context` is the one given with the
// callbacks.
using CharCallback = void (*)(void* context, unsigned value);

// A receive decoder:
//  - SetCallbacks(word, byte, context): `word` gets 16-bit frames, `byte`
//    every other frame as its low byte, each with `context`; a null receiver
//    drops its characters. Callbacks must not call back into the decoder.
//  - SetPolarity, SetReverse, SetDataBits, SetBaud (a baud code: the rate
//    times ten): each applies from the next sample on.
//  - Reset(): leaves a frame being assembled; after it the setters are
//    applied again in the order reverse, polarity, data bits, baud.
//  - ProcessSample(ring, newest): one sample, the one just written at
//    `newest` into the caller's sample history `ring`.
template <typename T>
concept ReceiveDecoder = requires(T& decoder, CharCallback callback, void* context, bool flag,
                                  int32_t value, const int16_t* ring) {
  { decoder.SetCallbacks(callback, callback, context) } -> std::same_as<void>;
  { decoder.SetPolarity(flag) } -> std::same_as<void>;
  { decoder.SetReverse(flag) } -> std::same_as<void>;
  { decoder.SetDataBits(value) } -> std::same_as<void>;
  { decoder.SetBaud(value) } -> std::same_as<void>;
  { decoder.Reset() } -> std::same_as<void>;
  { decoder.ProcessSample(ring, value) } -> std::same_as<void>;
};

#endif
