/*
 * Turns a stream of 16-bit samples into spectra in dB. Feed writes into a ring and, at each full
 * hop, windows the ring into the FFT input, runs the plan and hands the powers to the sink. Ring
 * position and hop count outlast a call, so the frames do not depend on how the audio is cut into
 * blocks.
 */
#include "host/core/spectrum.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "host/core/bound_module.h"

namespace qz::bench {

struct Spectrum::Plan {
  float* in = nullptr;
  fftwf_complex* out = nullptr;
  fftwf_plan plan = nullptr;
  Plan() {
    in = fftwf_alloc_real(kSpectrumSize);
    out = fftwf_alloc_complex(kSpectrumSize / 2 + 1);
    plan = fftwf_plan_dft_r2c_1d(kSpectrumSize, in, out, FFTW_ESTIMATE);
  }
  ~Plan() {
    // The plan was made for these two buffers, so it goes before them.
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
  }
};

Spectrum::Spectrum()
    : plan_(std::make_unique<Plan>()),
      window_(kSpectrumSize),
      history_(kSpectrumSize, 0.0f),
      power_(kSpectrumSize / 2 + 1) {
  for (int i = 0; i < kSpectrumSize; ++i) {
    window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / kSpectrumSize));
  }
}

Spectrum::~Spectrum() = default;

double Spectrum::BinHz() {
  return kSampleRate / kSpectrumSize;
}

int Spectrum::BinOf(double hz) {
  return std::clamp(static_cast<int>(std::lround(hz / BinHz())), 0, kSpectrumSize / 2);
}

void Spectrum::Feed(const int16_t* samples, int count, const FrameSink& frame) {
  // A full-scale sine through the Hann window peaks at N/4 in magnitude.
  const float reference = static_cast<float>(kSpectrumSize) / 4.0f;
  for (int i = 0; i < count; ++i) {
    history_[next_] = static_cast<float>(samples[i]) / 32768.0f;
    next_ = (next_ + 1) % kSpectrumSize;
    // The first frame comes after 400 samples, with the other 624 places of the ring still zero.
    if (++sinceFrame_ < kSpectrumHop) continue;
    sinceFrame_ = 0;
    for (int k = 0; k < kSpectrumSize; ++k) {
      // next_ has already moved past the newest sample and so points at the oldest, which puts the
      // frame in time order.
      plan_->in[k] = history_[(next_ + k) % kSpectrumSize] * window_[k];
    }
    fftwf_execute(plan_->plan);
    for (size_t k = 0; k < power_.size(); ++k) {
      const float re = plan_->out[k][0] / reference;
      const float im = plan_->out[k][1] / reference;
      // The added 1e-12 keeps the logarithm finite: digital silence reads -120 dB.
      power_[k] = 10.0f * std::log10(re * re + im * im + 1e-12f);
    }
    // The same vector is refilled for the next frame, so a sink must copy what it wants to keep.
    frame(power_);
  }
}

}  // namespace qz::bench
