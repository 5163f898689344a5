// accuracy_harness: character error rate of the receivers against SNR.
//
// A fixed contest-style text is sent through the module's transmitter at each
// speed, white Gaussian noise is added at SNRs from +10 to -10 dB (in a 3 kHz
// bandwidth) with fixed seeds over several trials, and each noisy signal is
// decoded by the fixed-point engine, the weak-signal decoder and, where
// installed, minimodem (from the WAV file written for it). The character error
// rate is the edit distance to the text over the text's length.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/accuracy/awgn.h"
#include "bench/accuracy/edit_distance.h"
#include "bench/accuracy/in_process.h"
#include "bench/accuracy/peer.h"
#include "bench/accuracy/report.h"
#include "bench/accuracy/wav_out.h"

namespace {

// Letters, figures and the few signs that every five-bit variant shares.
// Figure groups never follow a space in figures shift (they are joined by
// "-"), so receivers that fall back to letters after a space read the same
// text as those that do not.
constexpr char16_t kText[] =
    u"CQ TEST CQ TEST DE QZ1ABC QZ1ABC K "
    u"QZ1ABC DE KX9YZ KX9YZ UR 599-001-001 K "
    u"KX9YZ TU 599-017-017 QZ1ABC TEST "
    u"QZ1ABC DE RA3PQ UR 599-002-002 K "
    u"RA3PQ TU 599-018 QZ1ABC TEST "
    u"QZ1ABC DE JH1WVU/P UR 599-003-003 K "
    u"PSE AGN? JH1WVU/P UR 599-003 K "
    u"TU 599-019-019 QZ1ABC TEST "
    u"QZ1ABC DE OK2MNB UR 599-1234-1234 K "
    u"OK2MNB TU 599-020 GL ES 73 QZ1ABC TEST";

// Transmitter output scaled so that noise at -10 dB still clips only rarely.
constexpr double kLevel = 0.08;

struct SpeedInfo {
  int baudCode;
  const char* name;
};
constexpr SpeedInfo kSpeeds[] = {{375, "37.5"}, {450, "45"},   {455, "45.45"}, {500, "50"},
                                 {569, "56.9"}, {742, "74.2"}, {1500, "150"},  {3000, "300"}};

const char* SpeedName(int code) {
  for (const SpeedInfo& s : kSpeeds) {
    if (s.baudCode == code) return s.name;
  }
  return "?";
}

struct Options {
  std::string outDir = "accuracy-out";
  std::string docsDir;  // empty: no documents
  int trials = 10;      // at 45.45 baud
  int otherTrials = 3;  // at the other speeds
  std::vector<int> speeds;
  std::vector<int> peerSpeeds = {455};
  bool peer = true;
  bool throughput = true;
  int threads = 0;
  std::string commandLine;
};

std::vector<int> ParseList(const std::string& s) {
  std::vector<int> out;
  std::stringstream in(s);
  std::string item;
  while (std::getline(in, item, ',')) out.push_back(std::atoi(item.c_str()));
  return out;
}

void Usage() {
  std::puts(
      "usage: accuracy_harness [--out DIR] [--docs DIR] [--trials N] [--other-trials N]\n"
      "                        [--speeds 375,455,...] [--peer-speeds 455,...] [--no-peer]\n"
      "                        [--no-throughput] [--threads N]\n"
      "  --out DIR     noisy WAV files and results.csv (default accuracy-out)\n"
      "  --docs DIR    also write PERFORMANCE.md and the SVG plots into DIR\n"
      "  --trials N    noise trials per SNR at 45.45 baud (default 10)\n"
      "  --other-trials N  trials per SNR at the other speeds (default 3)\n"
      "  --speeds      baud codes to measure (default all eight)\n"
      "  --peer-speeds speeds also decoded by minimodem (default 455)");
}

std::optional<Options> Parse(int argc, char** argv) {
  Options o;
  for (int i = 0; i < argc; ++i) o.commandLine += (i ? " " : "") + std::string(argv[i]);
  for (const SpeedInfo& s : kSpeeds) o.speeds.push_back(s.baudCode);
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    std::optional<std::string> v;
    if (a == "--no-peer") {
      o.peer = false;
    } else if (a == "--no-throughput") {
      o.throughput = false;
    } else if (a == "--help" || a == "-h") {
      Usage();
      std::exit(0);
    } else if ((a == "--out" || a == "--docs" || a == "--trials" || a == "--other-trials" ||
                a == "--speeds" || a == "--peer-speeds" || a == "--threads") &&
               (v = value())) {
      if (a == "--out") o.outDir = *v;
      if (a == "--docs") o.docsDir = *v;
      if (a == "--trials") o.trials = std::max(1, std::atoi(v->c_str()));
      if (a == "--other-trials") o.otherTrials = std::max(1, std::atoi(v->c_str()));
      if (a == "--speeds") o.speeds = ParseList(*v);
      if (a == "--peer-speeds") o.peerSpeeds = ParseList(*v);
      if (a == "--threads") o.threads = std::max(1, std::atoi(v->c_str()));
    } else {
      std::fprintf(stderr, "accuracy_harness: bad argument '%s'\n", a.c_str());
      Usage();
      return std::nullopt;
    }
  }
  for (int code : o.speeds) {
    if (std::string(SpeedName(code)) == "?") {
      std::fprintf(stderr, "accuracy_harness: unknown baud code %d\n", code);
      return std::nullopt;
    }
  }
  return o;
}

std::u16string Upper(std::u16string s) {
  for (char16_t& c : s) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return s;
}

std::u16string Widen(const std::string& s) {
  std::u16string out;
  for (unsigned char c : s) out.push_back(c);
  return out;
}

// The decoders of one run, in table order.
enum Column { kEngine, kWeak, kPeer, kIdeal, kColumns };
constexpr const char* kColumnNames[kColumns] = {"engine", "weak", "minimodem", "ideal"};

struct Job {
  int baudCode;
  std::size_t snrIndex;
  int trial;
};

struct Outcome {
  std::size_t errors[kColumns] = {};
  bool ran[kColumns] = {};
};

constexpr double kSnrTop = 10.0;
constexpr std::size_t kSnrCount = 21;  // +10 .. -10 dB in 1 dB steps
double SnrAt(std::size_t i) {
  return kSnrTop - static_cast<double>(i);
}

uint64_t SeedFor(const Job& j) {
  return 0x5EED0000ull + 1000003ull * static_cast<uint64_t>(j.baudCode) + 7919ull * j.snrIndex +
         static_cast<uint64_t>(j.trial);
}

std::string WavPath(const Options& o, const Job& j) {
  char name[96];
  std::snprintf(name, sizeof name, "rtty_%d_snr%+03.0f_t%02d.wav", j.baudCode, SnrAt(j.snrIndex),
                j.trial);
  return o.outDir + "/" + name;
}

struct Throughput {
  double seconds = 0;                     // of audio
  double weak = 0, engine = 0, peer = 0;  // wall-clock seconds
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A ten-minute 45.45-baud file at 0 dB, decoded by each receiver; minimodem is
// timed as a whole process (start, file reading, decoding).
Throughput MeasureThroughput(const Options& o, bool peer) {
  std::u16string text;
  std::vector<int16_t> clean;
  constexpr std::size_t kTenMinutes = 600 * 8000;
  while (clean.size() < kTenMinutes) {
    text += kText;
    text += u' ';
    clean = EncodeTransmission(text, 455, kLevel);
  }
  clean.resize(kTenMinutes);
  const std::vector<int16_t> noisy = AddNoise(clean, 0.0, 99);
  const std::string path = o.outDir + "/throughput_10min.wav";
  WriteWav(path, noisy);
  Throughput t;
  t.seconds = static_cast<double>(noisy.size()) / 8000.0;
  auto start = std::chrono::steady_clock::now();
  (void)DecodeCodes(Decoder::Weak, 455, noisy);
  t.weak = Seconds(start);
  start = std::chrono::steady_clock::now();
  (void)DecodeCodes(Decoder::Engine, 455, noisy);
  t.engine = Seconds(start);
  if (peer) {
    start = std::chrono::steady_clock::now();
    (void)PeerDecode(path, 455);
    t.peer = Seconds(start);
  }
  return t;
}

std::string Today() {
  const std::time_t now = std::time(nullptr);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", std::gmtime(&now));
  return buf;
}

bool WriteFile(const std::string& path, const std::string& content) {
  std::ofstream f(path, std::ios::binary);
  f << content;
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> parsed = Parse(argc, argv);
  if (!parsed) return 2;
  const Options& o = *parsed;
  std::error_code ec;
  std::filesystem::create_directories(o.outDir, ec);
  if (!o.docsDir.empty()) std::filesystem::create_directories(o.docsDir, ec);
  const bool peer = o.peer && PeerAvailable();
  if (o.peer && !peer) std::fprintf(stderr, "minimodem not found: its column is left out\n");

  const std::u16string reference = kText;
  // The transmitter's state is module-wide: every clean signal is made here,
  // before the workers start.
  std::map<int, std::vector<int16_t>> clean;
  for (int code : o.speeds) clean[code] = EncodeTransmission(reference, code, kLevel);

  std::vector<Job> jobs;
  for (int code : o.speeds) {
    const int trials = code == 455 ? o.trials : o.otherTrials;
    for (std::size_t s = 0; s < kSnrCount; ++s) {
      for (int t = 0; t < trials; ++t) jobs.push_back({code, s, t});
    }
  }
  auto usesPeer = [&](int code) {
    return peer && std::find(o.peerSpeeds.begin(), o.peerSpeeds.end(), code) != o.peerSpeeds.end();
  };

  std::vector<Outcome> outcomes(jobs.size());
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> done{0};
  std::mutex logMutex;
  auto worker = [&] {
    for (std::size_t i; (i = next++) < jobs.size();) {
      const Job& j = jobs[i];
      const std::vector<int16_t> noisy = AddNoise(clean[j.baudCode], SnrAt(j.snrIndex), SeedFor(j));
      const std::string path = WavPath(o, j);
      if (!WriteWav(path, noisy)) {
        std::lock_guard<std::mutex> lock(logMutex);
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
      }
      Outcome& r = outcomes[i];
      for (Decoder d : {Decoder::Engine, Decoder::Weak, Decoder::Ideal}) {
        const Column c = d == Decoder::Engine ? kEngine : (d == Decoder::Weak ? kWeak : kIdeal);
        const std::u16string text = CodesToText(DecodeCodes(d, j.baudCode, noisy), true);
        r.errors[c] = EditDistance(reference, Upper(text));
        r.ran[c] = true;
      }
      if (usesPeer(j.baudCode)) {
        if (const auto text = PeerDecode(path, j.baudCode)) {
          r.errors[kPeer] = EditDistance(reference, Upper(Widen(*text)));
          r.ran[kPeer] = true;
        }
      }
      const std::size_t n = ++done;
      if (n % 50 == 0 || n == jobs.size()) {
        std::lock_guard<std::mutex> lock(logMutex);
        std::fprintf(stderr, "\r%zu/%zu signals decoded", n, jobs.size());
      }
    }
  };
  const unsigned threads = o.threads > 0 ? static_cast<unsigned>(o.threads)
                                         : std::max(1u, std::thread::hardware_concurrency());
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
  for (std::thread& t : pool) t.join();
  std::fprintf(stderr, "\n");
  const double elapsed = Seconds(started);

  // Sum the trials into curves, one table per speed.
  std::ofstream csv(o.outDir + "/results.csv");
  csv << "baud_code,snr_db,trial,decoder,errors,characters\n";
  std::string tables;
  std::vector<CerCurve> plot45, plotWeak;
  for (int code : o.speeds) {
    std::vector<CerCurve> curves;
    for (int c = 0; c < kColumns; ++c) {
      CerCurve curve{kColumnNames[c], SpeedName(code), {}};
      bool any = false;
      for (std::size_t s = 0; s < kSnrCount; ++s) {
        CerPoint p{SnrAt(s), 0, 0};
        for (std::size_t i = 0; i < jobs.size(); ++i) {
          if (jobs[i].baudCode != code || jobs[i].snrIndex != s || !outcomes[i].ran[c]) continue;
          p.errors += outcomes[i].errors[c];
          p.characters += reference.size();
          any = true;
          csv << code << ',' << SnrAt(s) << ',' << jobs[i].trial << ',' << kColumnNames[c] << ','
              << outcomes[i].errors[c] << ',' << reference.size() << '\n';
        }
        curve.points.push_back(p);
      }
      if (any) curves.push_back(curve);
    }
    const int trials = code == 455 ? o.trials : o.otherTrials;
    tables += "### " + std::string(SpeedName(code)) + " baud (" + std::to_string(trials) +
              " trials per SNR, " + std::to_string(trials * reference.size()) + " characters)\n\n" +
              MarkdownTable(curves) + "\n";
    for (CerCurve& c : curves) {
      if (code == 455) plot45.push_back(c);
      if (c.decoder == "weak") plotWeak.push_back(c);
    }
  }
  for (CerCurve& c : plot45) c.speed.clear();
  for (CerCurve& c : plotWeak) c.decoder.clear();
  std::printf("%s", tables.c_str());
  std::fprintf(stderr, "decoding took %.1f s on %u threads\n", elapsed, threads);

  std::string throughput;
  if (o.throughput) {
    const Throughput t = MeasureThroughput(o, peer);
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "| receiver | wall-clock time | times real time |\n|---|---:|---:|\n"
                  "| weak decoder (in-process) | %.2f s | %.0f |\n"
                  "| engine (in-process) | %.2f s | %.0f |\n",
                  t.weak, t.seconds / t.weak, t.engine, t.seconds / t.engine);
    throughput = buf;
    if (peer) {
      std::snprintf(buf, sizeof buf, "| minimodem (whole process) | %.2f s | %.0f |\n", t.peer,
                    t.seconds / t.peer);
      throughput += buf;
    }
    std::printf("\nten minutes of 45.45 baud at 0 dB:\n%s", throughput.c_str());
  }

  if (!o.docsDir.empty()) {
    WriteFile(o.docsDir + "/accuracy_45.svg",
              SvgPlot(plot45, "Character error rate at 45.45 baud, five bits, white noise"));
    WriteFile(o.docsDir + "/accuracy_weak_speeds.svg",
              SvgPlot(plotWeak, "Weak-signal decoder: character error rate per speed (baud)"));
    std::string md = "# Decoding performance\n\n";
    md += "Measured on " + Today() + " with\n\n```sh\n" + o.commandLine + "\n```\n\n";
    md += "Method: the text below (" + std::to_string(reference.size()) +
          " characters, letters and figures) is sent through the module's transmitter in "
          "five-bit Baudot with mark 2125 Hz and space 2295 Hz, between idle LTRS frames, at "
          "8% of full scale. White Gaussian noise is added at each SNR with a fixed seed per "
          "trial; the SNR is the signal power over the noise power in a 3 kHz bandwidth (the "
          "total noise power at 8000 samples per second times 3000/4000). Each noisy signal is "
          "written as a 16-bit 8000 Hz mono WAV file and decoded by the fixed-point engine and "
          "the weak-signal decoder in-process, and by minimodem from the WAV file with\n\n"
          "```sh\n" +
          PeerCommand("FILE.wav", 455) +
          "\n```\n\n(other speeds: `--baudot --stopbits 1.5 RATE` in place of `rtty`). The "
          "character error rate (CER) is the Levenshtein distance between the decoded text "
          "(letters folded to capitals) and the sent text, over the length of the sent text, "
          "summed over the trials.\n\n";
    md += "Text: `" + std::string(reference.begin(), reference.end()) + "`\n\n";
    md += "![CER at 45.45 baud](accuracy_45.svg)\n\n";
    md += "![CER of the weak-signal decoder per speed](accuracy_weak_speeds.svg)\n\n";
    md += "## Character error rate\n\n" + tables;
    if (!throughput.empty()) {
      md +=
          "## Throughput\n\nTen minutes of 45.45-baud signal at 0 dB SNR "
          "(`throughput_10min.wav`), one thread:\n\n" +
          throughput + "\n";
    }
    WriteFile(o.docsDir + "/PERFORMANCE.md", md);
  }
  return 0;
}
