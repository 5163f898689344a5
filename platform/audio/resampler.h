// Sample-rate conversion of a mono stream in pieces of any size, with a
// band-limited resampler (no samples dropped or repeated).
#ifndef QZ_PLATFORM_AUDIO_RESAMPLER_H
#define QZ_PLATFORM_AUDIO_RESAMPLER_H

#include <cstddef>
#include <memory>
#include <vector>

namespace qz::audio {

class Resampler {
 public:
  // Converts from `inputRate` to `outputRate` samples per second.
  Resampler(double inputRate, double outputRate);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  // Appends to `out` what `count` more input samples give. The converter
  // holds a few milliseconds back; Flush hands them out at the end.
  void Process(const float* in, size_t count, std::vector<float>* out);
  // Appends what is still held, as if the input were followed by silence.
  void Flush(std::vector<float>* out);

  double ratio() const { return ratio_; }

 private:
  struct Converter;
  void Run(const float* in, size_t count, std::vector<float>* out);

  double ratio_;
  std::unique_ptr<Converter> converter_;
};

}  // namespace qz::audio

#endif
