/*
 * Wraps a one-channel soxr converter that keeps its state between calls, so successive pieces form
 * one continuous stream. Process and Flush share one loop, which grows the caller's vector, lets
 * soxr write into it directly and trims it to what was made.
 */
#include "platform/audio/resampler.h"

#include <soxr.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace qz::audio {

struct Resampler::Converter {
  soxr_t handle = nullptr;
  ~Converter() {
    if (handle) soxr_delete(handle);
  }
};

Resampler::Resampler(double inputRate, double outputRate)
    : ratio_(outputRate / inputRate), converter_(std::make_unique<Converter>()) {
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  // High quality: the pass band reaches past the tones, with little delay.
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  soxr_error_t error = nullptr;
  converter_->handle = soxr_create(inputRate, outputRate, 1, &error, &io, &quality, nullptr);
  if (error) throw std::runtime_error(std::string("resampler: ") + error);
}

Resampler::~Resampler() = default;

void Resampler::Run(const float* in, size_t count, std::vector<float>* out) {
  size_t offered = 0;
  for (;;) {
    // Room for the expected output plus a margin: 100 samples from 8000 to 48000 give 600 + 64 =
    // 664.
    const size_t room =
        static_cast<size_t>(std::ceil(static_cast<double>(count - offered) * ratio_)) + 64;
    const size_t start = out->size();
    out->resize(start + room);
    size_t used = 0;
    size_t made = 0;
    // A null input asks the converter for what it still holds.
    soxr_process(converter_->handle, in ? in + offered : nullptr, in ? count - offered : 0, &used,
                 out->data() + start, room, &made);
    out->resize(start + made);
    offered += used;
    // A completely filled buffer may mean more output is waiting, so the loop goes round again; a
    // flush ends when a call makes nothing.
    if (in ? offered >= count && made < room : made == 0) return;
  }
}

void Resampler::Process(const float* in, size_t count, std::vector<float>* out) {
  // An empty piece must not reach Run, where a null pointer means the end of input.
  if (count > 0) Run(in, count, out);
}

void Resampler::Flush(std::vector<float>* out) {
  Run(nullptr, 0, out);
}

}  // namespace qz::audio
