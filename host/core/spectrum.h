// Power spectra of the bench's 8000 Hz audio for the tuning displays:
// Hann-windowed frames of kSpectrumSize samples, one every kSpectrumHop
// samples (20 a second).
#ifndef QZ_HOST_SPECTRUM_H
#define QZ_HOST_SPECTRUM_H

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qz::bench {

inline constexpr int kSpectrumSize = 1024;
// The band the tuning displays show, and the two tones a signal is tuned to.
inline constexpr double kTuningLowHz = 1500;
inline constexpr double kTuningHighHz = 2900;
inline constexpr double kLowToneHz = 2125;
inline constexpr double kHighToneHz = 2295;
inline constexpr int kSpectrumHop = 400;

class Spectrum {
 public:
  // Takes each new frame: power in dB (full-scale sine: 0 dB) for the bins
  // 0 .. kSpectrumSize / 2, bin k at k * BinHz().
  using FrameSink = std::function<void(const std::vector<float>& powerDb)>;

  Spectrum();
  ~Spectrum();
  Spectrum(const Spectrum&) = delete;
  Spectrum& operator=(const Spectrum&) = delete;

  void Feed(const int16_t* samples, int count, const FrameSink& frame);

  static double BinHz();
  // The bin nearest `hz`.
  static int BinOf(double hz);

 private:
  struct Plan;
  std::unique_ptr<Plan> plan_;
  std::vector<float> window_;
  std::vector<float> history_;  // the last kSpectrumSize samples, oldest at next_
  int next_ = 0;
  int sinceFrame_ = 0;
  std::vector<float> power_;
};

}  // namespace qz::bench

#endif
