// qz_noise IN.wav OUT.wav [--scale S] [--sigma N] [--seed K]
//
// Writes a copy of an 8000 Hz 16-bit mono WAV file with every sample scaled
// by S (default 0.5) and white Gaussian noise of standard deviation N
// (default 3000) added, clipped to 16 bits. The noise is repeatable: the same
// seed (default 1) gives the same file on every machine.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/core/wav/wav_file.h"
#include "platform/files/files.h"

namespace {

// SplitMix64 and Box-Muller: the same numbers everywhere, unlike the
// standard library's distributions.
class Gauss {
 public:
  explicit Gauss(uint64_t seed) : state_(seed) {}
  double Next() {
    if (spare_) {
      spare_ = false;
      return second_;
    }
    const double u = (static_cast<double>(Bits() >> 11) + 0.5) / 9007199254740992.0;
    const double v = static_cast<double>(Bits() >> 11) / 9007199254740992.0;
    const double r = std::sqrt(-2.0 * std::log(u));
    second_ = r * std::sin(6.283185307179586 * v);
    spare_ = true;
    return r * std::cos(6.283185307179586 * v);
  }

 private:
  uint64_t Bits() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint64_t state_;
  bool spare_ = false;
  double second_ = 0.0;
};

int Fail(const std::string& message) {
  std::fprintf(stderr, "qz_noise: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> paths;
  double scale = 0.5;
  double sigma = 3000.0;
  uint64_t seed = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--scale" || a == "--sigma" || a == "--seed") && i + 1 < argc) {
      const double v = std::strtod(argv[++i], nullptr);
      if (a == "--scale") scale = v;
      if (a == "--sigma") sigma = v;
      if (a == "--seed") seed = static_cast<uint64_t>(v);
    } else {
      paths.push_back(a);
    }
  }
  if (paths.size() != 2) {
    return Fail("usage: qz_noise IN.wav OUT.wav [--scale S] [--sigma N] [--seed K]");
  }

  std::string error;
  qz::files::File in = qz::files::OpenForReading(paths[0], &error);
  if (!in) return Fail(error);
  qz::files::File out = qz::files::CreateForWriting(paths[1], &error);
  if (!out) return Fail(error);
  qz::wav::Writer writer(out.get());
  writer.Start();

  Gauss gauss(seed);
  qz::wav::Reader reader(in.get());
  std::vector<uint8_t> bytes(16000);
  std::vector<int16_t> samples(bytes.size() / 2);
  for (;;) {
    const qz::wav::WalkStep step = reader.Next();
    if (step.event == qz::wav::WalkEvent::Refused) return Fail(paths[0] + ": " + step.message);
    if (step.event != qz::wav::WalkEvent::Data) break;
    for (uint32_t left = step.dataSize; left > 0;) {
      const size_t got =
          std::fread(bytes.data(), 1, std::min<size_t>(left, bytes.size()), in.get());
      if (got == 0) break;
      left -= static_cast<uint32_t>(got);
      const size_t n = got / 2;
      for (size_t k = 0; k < n; ++k) {
        const auto s = static_cast<int16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8));
        const double v = std::round(scale * s + sigma * gauss.Next());
        samples[k] = static_cast<int16_t>(std::fmax(-32768.0, std::fmin(32767.0, v)));
      }
      writer.Append(samples.data(), n);
    }
  }
  writer.Finish();
  if (!writer.ok() || !qz::files::Close(std::move(out), paths[1], &error)) {
    return Fail(error.empty() ? paths[1] + ": write failed" : error);
  }
  return 0;
}
