// accuracy_harness: character error rate of the receivers against SNR.
//
// A fixed contest-style text is sent through the module's transmitter at each
// speed, white Gaussian noise is added at SNRs from +10 to -10 dB (in a 3 kHz
// bandwidth) with fixed seeds over several trials, and each noisy signal is
// decoded by the fixed-point engine, the weak-signal decoder and, where
// installed, minimodem (from the WAV file written for it). The character error
// rate is the edit distance to the text over the text's length. At 45.45
// baud the text is also sent 10 Hz below and above the receivers' tuning, to
// show what a small tuning error costs each of them.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "bench/accuracy/awgn.h"
#include "bench/accuracy/edit_distance.h"
#include "bench/accuracy/freq_shift.h"
#include "bench/accuracy/in_process.h"
#include "bench/accuracy/peer.h"
#include "bench/accuracy/report.h"
#include "bench/accuracy/wav_out.h"
#include "module/speed/speed.h"
#include "platform/cpu/cpu.h"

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

// The same kind of traffic in letters only: no shift codes, so every frame
// is one character, for comparing a receiver with the bit-level bound.
constexpr char16_t kLettersText[] =
    u"CQ TEST CQ TEST DE QZABC QZABC K "
    u"QZABC DE KXYZ KXYZ UR FIVE NN K "
    u"KXYZ TU QSL QZABC TEST "
    u"QZABC DE RAPQ RAPQ UR FIVE NN K "
    u"RAPQ TU QSL QZABC TEST "
    u"QZABC DE JHWVU JHWVU UR FIVE NN K "
    u"PSE AGN JHWVU UR FIVE NN K "
    u"TU QSL QZABC TEST "
    u"QZABC DE OKMNB OKMNB UR FIVE NN K "
    u"OKMNB TU QSL GL ES CUAGN QZABC TEST "
    u"QZABC DE LAXYZ UR FIVE NN K TU QZABC TEST";

// Transmitter output scaled so that noise at -10 dB still clips only rarely.
constexpr double kLevel = 0.08;

// Turns a baud code such as 455 into the text the module offers for that speed. A code that isn't
// offered gives "?", which Parse tests for to reject the command line, so the "?" must stay the
// same in both places.
const char* SpeedName(int code) {
  for (const qzspeed::OfferedSpeed& s : qzspeed::kOfferedSpeeds) {
    if (s.code == code) return s.baud;
  }
  return "?";
}

// The initial values are the defaults of the command line. Parse overwrites what the user gave,
// and main and the section writers then read the result without changing it.
struct Options {
  std::string outDir = "accuracy-out";
  std::string docsDir;    // empty: no documents
  int trials = 60;        // at 45.45 baud
  int otherTrials = 5;    // at the other speeds
  int tuningTrials = 20;  // per offset in the tuning-error runs
  bool tuning = true;
  bool squelch = true;  // the noise-only and onset runs
  bool drift = true;
  bool snrTables = true;
  std::vector<int> speeds;
  std::vector<int> peerSpeeds;  // default: every speed measured
  bool peer = true;
  bool throughput = true;
  // Zero means the option wasn't given, and main then takes one worker per usable core. A given
  // value is raised to at least 1, so it can't be mistaken for this.
  int threads = 0;
  int seedBase = 0;  // added to every trial number in the noise seeds
  std::string commandLine;
  std::string program;  // argv[0], to run this program's --decode mode
};

// Splits at commas, so "375,455" gives {375, 455}. An empty string gives an empty list, a trailing
// comma adds no item, and an item that doesn't start with a number becomes 0 through atoi.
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
      "                        [--no-throughput] [--tuning-trials N] [--no-tuning]\n"
      "                        [--threads N] [--seed-base N] [--no-squelch] [--no-drift]\n"
      "                        [--no-snr-tables]\n"
      "  --out DIR     noisy WAV files and results.csv (default accuracy-out)\n"
      "  --docs DIR    also write PERFORMANCE.md and the SVG plots into DIR\n"
      "  --trials N    noise trials per SNR at 45.45 baud (default 60)\n"
      "  --other-trials N  trials per SNR at the other speeds (default 5)\n"
      "  --speeds      baud codes to measure (default all eight)\n"
      "  --peer-speeds speeds also decoded by minimodem (default all measured)\n"
      "  --no-peer     leave minimodem out\n"
      "  --no-throughput  skip the ten-minute throughput measurement\n"
      "  --tuning-trials N  trials per SNR and offset in the tuning-error runs (default 20)\n"
      "  --no-tuning   skip the 45.45-baud runs tuned -100 to +100 Hz off\n"
      "  --no-squelch  skip the runs on noise alone and on a signal after noise\n"
      "  --no-drift    skip the run with a drifting signal\n"
      "  --no-snr-tables  skip the CER tables against SNR of untuned signals\n"
      "  --seed-base N other noise: N is added to every trial number in the seeds\n"
      "                (default 0, the published tables)\n"
      "accuracy_harness --decode weak|engine FILE.wav\n"
      "  prints the text one receiver decodes from a 45.45-baud file of this program");
}

// Reads the options from left to right, so a later one overrides an earlier one of the same name.
// A bad argument or an unknown speed gives nullopt, which main turns into exit code 2, while
// --help ends the program here with code 0.
std::optional<Options> Parse(int argc, char** argv) {
  Options o;
  // The arguments are joined with single spaces and without quotes. WriteDocuments prints this
  // line at the top of the document to show how the figures were made.
  for (int i = 0; i < argc; ++i) o.commandLine.append(i ? " " : "").append(argv[i]);
  o.program = argv[0];
  for (int32_t code : qzspeed::kBaudCodes) o.speeds.push_back(code);
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the argument after the option and moves i onto it, so that the loop doesn't read the
    // value as an option of its own. At the end of the command line it gives nullopt and leaves i
    // alone.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    std::optional<std::string> v;
    if (a == "--no-peer") {
      o.peer = false;
    } else if (a == "--no-throughput") {
      o.throughput = false;
    } else if (a == "--no-tuning") {
      o.tuning = false;
    } else if (a == "--no-squelch") {
      o.squelch = false;
    } else if (a == "--no-drift") {
      o.drift = false;
    } else if (a == "--no-snr-tables") {
      o.snrTables = false;
    } else if (a == "--help" || a == "-h") {
      Usage();
      std::exit(0);
    } else if ((a == "--out" || a == "--docs" || a == "--trials" || a == "--other-trials" ||
                a == "--speeds" || a == "--peer-speeds" || a == "--threads" ||
                a == "--tuning-trials" || a == "--seed-base") &&
               (v = value())) {
      // The branch is entered only when the name matched and value() then found something, because
      // of the order of the && above. An option without its value falls through to the "bad
      // argument" branch instead.
      if (a == "--out") o.outDir = *v;
      if (a == "--docs") o.docsDir = *v;
      // atoi gives 0 for text that isn't a number, and the max raises that to one trial. A table
      // point therefore has at least one trial planned.
      if (a == "--trials") o.trials = std::max(1, std::atoi(v->c_str()));
      if (a == "--other-trials") o.otherTrials = std::max(1, std::atoi(v->c_str()));
      if (a == "--speeds") o.speeds = ParseList(*v);
      if (a == "--peer-speeds") o.peerSpeeds = ParseList(*v);
      if (a == "--tuning-trials") o.tuningTrials = std::max(1, std::atoi(v->c_str()));
      if (a == "--threads") o.threads = std::max(1, std::atoi(v->c_str()));
      // Kept at zero or above because SeedFor adds it to the trial number and casts the sum to an
      // unsigned type.
      if (a == "--seed-base") o.seedBase = std::max(0, std::atoi(v->c_str()));
    } else {
      std::fprintf(stderr, "accuracy_harness: bad argument '%s'\n", a.c_str());
      Usage();
      return std::nullopt;
    }
  }
  // Done after the loop, so --peer-speeds and --speeds may come in either order. An empty list
  // given by the user counts as not given.
  if (o.peerSpeeds.empty()) o.peerSpeeds = o.speeds;
  for (int code : o.speeds) {
    // Only the measured speeds are checked. A code in peerSpeeds that isn't measured has no
    // effect, since the peer list is looked up with the codes of the jobs.
    if (std::string(SpeedName(code)) == "?") {
      std::fprintf(stderr, "accuracy_harness: unknown baud code %d\n", code);
      return std::nullopt;
    }
  }
  return o;
}

// Folds ASCII letters only and keeps the length. The reference texts are all capitals, so without
// this a receiver that prints lower case would have each letter counted as an error.
std::u16string Upper(std::u16string s) {
  for (char16_t& c : s) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return s;
}

// Going through unsigned char keeps bytes above 0x7F positive: 0xE9 becomes U+00E9. A signed char
// would be sign-extended to 0xFFE9. Each byte gives one character, so the edit distance counts
// bytes of the peer's output.
std::u16string Widen(const std::string& s) {
  std::u16string out;
  for (unsigned char c : s) out.push_back(c);
  return out;
}

// The decoders of one run, in table order.
enum Column { kEngine, kWeak, kPeer, kIdeal, kColumns };
// In the order of the Column values, since the tables index this array by column. The names also
// serve as keys: WriteDocuments picks its curves by "weak", and CerAgainstOffset groups by name.
constexpr const char* kColumnNames[kColumns] = {"engine", "weak", "minimodem", "ideal"};
// Paired by index with kInProcessColumn below: the result of kInProcess[k] goes into column
// kInProcessColumn[k]. The index is not the column itself, because minimodem sits between weak and
// ideal: k = 2 is the ideal receiver, but its column is 3. A decoder added here needs an entry in
// both arrays.
constexpr Decoder kInProcess[] = {Decoder::Engine, Decoder::Weak, Decoder::Ideal};
constexpr Column kInProcessColumn[] = {kEngine, kWeak, kIdeal};

// One table: a speed, a text and how far the signal lies off the receivers'
// tuning.
struct Measurement {
  // The members are filled by position in main, so a new one goes at the end or needs a change to
  // each of those initialisers.
  int baudCode;
  std::string label;  // "45.45", "45.45, letters only", "-10 Hz"
  std::u16string text;
  int trials;
  // Must agree with the text: the workers fetch the clean signal by this flag but compare the
  // decoded result with the text above. It also goes into the seed, the WAV file name and the text
  // column of the CSV file.
  bool letters;
  bool tuning = false;  // one of the tuning-error runs
  int offsetHz = 0;
  std::vector<double> snrs;  // from the highest down
};

// One noisy signal to make and decode. It carries copies of what the seed and the file name need,
// so a worker goes back to the measurement only for the reference text. Filled by position in
// main, like Measurement.
struct Job {
  std::size_t measurement;
  int baudCode;
  bool letters;
  // The summing loop in main matches jobs to table rows by this index and not by the SNR value.
  std::size_t snrIndex;  // into the measurement's snrs
  double snrDb;
  int trial;
  bool tuning = false;
  int offsetHz = 0;
  int seedBase = 0;
};

// Zero belongs to the list because the loss at each offset is taken against the run at 0 Hz with
// the same number of trials. The ascending order is also the order of the points in the offset
// plot.
constexpr int kTuningOffsets[] = {-100, -50, -20, -10, 0, 10, 20, 50, 100};

// The ran flags tell a decoder without a result from one that made no errors, since both leave
// errors at 0. One thread fills each outcome, and the flags are read after the threads are joined.
struct Outcome {
  std::size_t errors[kColumns] = {};
  bool ran[kColumns] = {};
};

constexpr double kSnrTop = 10.0;
constexpr int kSnrSteps = 21;  // +10 .. -10 dB in 1 dB steps
// At 45.45 baud, where the receivers cross 1% CER, half steps from here
// down: a straight line in log CER between points 1 dB apart puts the
// crossing up to 0.1 dB too low, because the curve bends.
constexpr double kFineTop = -5.0;

// Without fine this gives the 21 whole steps from +10 to -10 dB. With it, each step below -5 dB is
// preceded by the half step above it: -5, -5.5, -6, -6.5 and so on down to -9.5, -10, which makes
// 26 points. All values are multiples of 0.5 and so exact in binary, which lets SeedFor and
// CerAgainstOffset compare them exactly.
std::vector<double> SnrList(bool fine) {
  std::vector<double> snrs;
  for (int i = 0; i < kSnrSteps; ++i) {
    const double snr = kSnrTop - i;
    if (fine && snr < kFineTop) snrs.push_back(snr + 0.5);
    snrs.push_back(snr);
  }
  return snrs;
}

// The tuning-error runs reuse the noise of the plain runs (the seed leaves
// the offset out), so the loss compares the same noise at each offset. The
// whole-dB points keep the seeds they always had; the half steps have their
// own.
uint64_t SeedFor(const Job& j) {
  // At -5 dB steps is 15. At -5.5 dB it is 15.5, which floors to 15 as well, so the half constant
  // is what keeps the two apart. At -6 dB whole is 16. The trial number is added last, so the
  // trials of a point take consecutive seeds, and neighbouring whole steps lie 7919 apart.
  const double steps = kSnrTop - j.snrDb;
  const auto whole = static_cast<uint64_t>(std::floor(steps));
  const uint64_t half = steps != std::floor(steps) ? 0x200000000ull : 0;
  return 0x5EED0000ull + 1000003ull * static_cast<uint64_t>(j.baudCode) + 7919ull * whole +
         static_cast<uint64_t>(j.trial + j.seedBase) + (j.letters ? 0x100000000ull : 0) + half;
}

// Speed, text, offset, SNR and trial all go into the name, so that workers running at the same
// time don't write over each other's files. Trial 3 of the letters text at -10 Hz and -7.5 dB
// gives rtty_455_letters_tune-10Hz_snr-07.5_t03.wav.
std::string WavPath(const Options& o, const Job& j) {
  char tune[32] = "";
  // Written for the 0 Hz tuning run too, as "_tune+00Hz". Without it that run would have the same
  // names as the plain letters-only run, which matches it in speed, text, SNR and trial number.
  if (j.tuning) std::snprintf(tune, sizeof tune, "_tune%+03dHz", j.offsetHz);
  char name[128];
  std::snprintf(name, sizeof name, "rtty_%d%s%s_snr%+05.1f_t%02d.wav", j.baudCode,
                j.letters ? "_letters" : "", tune, j.snrDb, j.trial);
  return o.outDir + "/" + name;
}

// The peer time stays 0 when minimodem isn't used, and ThroughputTable divides by it only when
// told that the peer ran.
struct Throughput {
  double seconds = 0;                     // of audio
  double weak = 0, engine = 0, peer = 0;  // wall-clock seconds, best of five runs
};

// The steady clock doesn't jump when the system time is set, so a difference between two readings
// is real elapsed time.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Runs each timed job five times, the jobs taking turns so that a passing
// load on the machine hits them alike, and keeps each one's best time.
std::vector<double> BestTimes(const std::vector<std::function<void()>>& jobs) {
  // Larger than any time a run can take, so the first run of each job replaces it. The results
  // keep the order of the jobs, which MeasureThroughput relies on.
  std::vector<double> best(jobs.size(), 1e300);
  for (int run = 0; run < 5; ++run) {
    for (std::size_t j = 0; j < jobs.size(); ++j) {
      const auto start = std::chrono::steady_clock::now();
      jobs[j]();
      best[j] = std::min(best[j], Seconds(start));
    }
  }
  return best;
}

// The samples of a WAV file written by WriteWav (46-byte header).
std::vector<int16_t> ReadOwnWav(const std::string& path) {
  // Opened at the end so that tellg gives the size. If the file can't be opened tellg gives -1,
  // which is raised to 0, and the function returns no samples.
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  const auto size = static_cast<std::size_t>(std::max<std::streamoff>(f.tellg(), 0));
  std::vector<char> bytes(size);
  f.seekg(0);
  f.read(bytes.data(), static_cast<std::streamsize>(size));
  // A file of 46 bytes or fewer holds no samples, and the test also keeps the unsigned subtraction
  // from wrapping round. An odd last byte is dropped by the division.
  std::vector<int16_t> samples(size > 46 ? (size - 46) / 2 : 0);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto lo = static_cast<uint8_t>(bytes[46 + 2 * i]);
    const auto hi = static_cast<uint8_t>(bytes[47 + 2 * i]);
    // Low byte first. The casts to uint8_t keep a byte of 0x80 or more from being sign-extended
    // into the other half: lo 0xFE and hi 0xFF give 0xFFFE, which becomes -2 in 16 bits.
    samples[i] = static_cast<int16_t>(lo | hi << 8);
  }
  return samples;
}

// Runs a shell command with its output thrown away; true when it succeeded.
bool RunQuietly(const std::string& command) {
  // The redirections are added at the end of the text, so the command should be a single one: in a
  // sequence they would apply to the last part only.
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A ten-minute 45.45-baud file at 0 dB, decoded by each receiver as a whole
// process: start, file reading, decoding, text output.
Throughput MeasureThroughput(const Options& o, bool peer) {
  std::u16string text;
  std::vector<int16_t> clean;
  constexpr std::size_t kTenMinutes = 600 * 8000;
  // Adds one copy of the text per round until the signal is at least 4,800,000 samples long. The
  // whole text is encoded again each time, so the result is one continuous transmission and not
  // pieces joined together.
  while (clean.size() < kTenMinutes) {
    text += kText;
    text += u' ';
    clean = EncodeTransmission(text, 455, kLevel);
  }
  // Cut to exactly ten minutes, which may end in the middle of a character. The audio length that
  // the speed figures divide is then exactly 600 s.
  clean.resize(kTenMinutes);
  const std::string path = o.outDir + "/throughput_10min.wav";
  WriteWav(path, AddNoise(clean, 0.0, 99));
  Throughput t;
  t.seconds = static_cast<double>(kTenMinutes) / 8000.0;
  // Each receiver runs as a process of its own (this program with --decode),
  // as minimodem does, so start-up and file reading count alike.
  auto self = [&](const char* decoder) {
    // The single quotes keep a program or file path with spaces together as one word for the
    // shell.
    const std::string command = "'" + o.program + "' --decode " + decoder + " '" + path + "'";
    // The command is captured by value, because the returned function runs in BestTimes after this
    // local string is gone. The exit status is dropped: only the time counts here.
    return [command] { (void)RunQuietly(command); };
  };
  // The order fixes the meaning of best below: 0 is weak, 1 is engine, and 2 is minimodem, present
  // only when peer is set.
  std::vector<std::function<void()>> jobs = {self("weak"), self("engine")};
  if (peer) jobs.push_back([&] { (void)PeerDecode(path, 455); });
  const std::vector<double> best = BestTimes(jobs);
  t.weak = best[0];
  t.engine = best[1];
  if (peer) t.peer = best[2];
  return t;
}

// The date is in UTC, so it can differ from the local one around midnight.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", std::gmtime(&now));
  return buf;
}

// Binary mode writes the line ends just as they are in the string. An existing file of that name
// is replaced.
bool WriteFile(const std::string& path, const std::string& content) {
  std::ofstream f(path, std::ios::binary);
  f << content;
  return static_cast<bool>(f);
}

// The last column is seconds of audio per second of work: 600 s decoded in 1.2 s gives 500. It
// includes the start of the process, as the times do.
std::string ThroughputTable(const Throughput& t, bool peer) {
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "| receiver | wall-clock time | times real time |\n|---|---:|---:|\n"
                "| weak-signal decoder (`accuracy_harness --decode weak FILE`) | %.3f s | %.0f |\n"
                "| engine (`accuracy_harness --decode engine FILE`) | %.3f s | %.0f |\n",
                t.weak, t.seconds / t.weak, t.engine, t.seconds / t.engine);
  std::string table = buf;
  if (peer) {
    std::snprintf(buf, sizeof buf, "| minimodem | %.3f s | %.0f |\n", t.peer, t.seconds / t.peer);
    table += buf;
  }
  return table;
}

// Rounds to a whole number and always shows the sign, so -5.0 becomes "-5" and 3.0 becomes "+3".
std::string Format1(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%+.0f", v);
  return buf;
}

// Noise alone: the characters each receiver prints from a minute of white
// Gaussian noise at each level (RMS against full scale).
constexpr int kNoiseLevels[] = {-40, -35, -30, -25, -20, -15, -10, -5, 0};
constexpr int kNoiseSeconds = 60;

// Sigma is in sample units, so 32767 means an RMS at full scale. Values are clamped before the
// cast because converting a double outside the range of int16_t is undefined. The clamp also cuts
// the peaks at high levels. The seed fixes the whole sequence, so a table can be repeated.
std::vector<int16_t> WhiteNoise(std::size_t count, double sigma, uint64_t seed) {
  GaussianSource g(seed);
  std::vector<int16_t> out(count);
  for (int16_t& v : out) {
    v = static_cast<int16_t>(std::clamp(std::round(sigma * g.Next()), -32768.0, 32767.0));
  }
  return out;
}

// Characters of a receiver's text, line ends left out.
std::size_t Printed(const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return c != '\n' && c != '\r'; }));
}

std::string NoiseOnlyTable(const Options& o, bool peer) {
  // One row per level. The vector gets its full size before the threads start, so each thread can
  // keep a reference to its own row and fill it without a lock.
  struct Row {
    std::size_t weak = 0, open = 0, engine = 0, peer = 0;
    bool peerRan = false;
  };
  std::vector<Row> rows(std::size(kNoiseLevels));
  std::vector<std::thread> pool;
  // One thread per noise level, whatever --threads says.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The index is captured by value because the loop changes it while the threads run. Everything
    // else is shared by reference and outlives them, since they are joined below.
    pool.emplace_back([&, i] {
      // The level is an amplitude ratio in dB: -20 gives a sigma of 32767 x 0.1 = 3276.7. Adding
      // 100 in the seed makes it positive before the cast, so -40 adds 60, and each level gets
      // noise of its own.
      const int level = kNoiseLevels[i];
      const std::vector<int16_t> noise =
          WhiteNoise(kNoiseSeconds * 8000, 32767.0 * std::pow(10.0, level / 20.0),
                     0xA015E000ull + static_cast<uint64_t>(level + 100));
      Row& r = rows[i];
      r.weak = CodesToText(DecodeCodes(Decoder::Weak, 455, noise), true).size();
      r.open = CodesToText(DecodeCodes(Decoder::WeakUnsquelched, 455, noise), true).size();
      r.engine = CodesToText(DecodeCodes(Decoder::Engine, 455, noise), true).size();
      // Leaves this thread's function only. The row keeps peerRan false, as it does after a failed
      // write or decode, and the table then shows "-" and not a count of 0.
      if (!peer) return;
      const std::string path = o.outDir + "/noise_" + std::to_string(-level) + "dBFS.wav";
      if (!WriteWav(path, noise)) return;
      if (const auto text = PeerDecode(path, 455)) {
        r.peer = Printed(*text);
        r.peerRan = true;
      }
    });
  }
  for (std::thread& t : pool) t.join();
  std::string md = "| noise (dBFS RMS) | weak | weak, squelch off | engine |";
  // The header has a minimodem column under the same condition as the cells below. The two must
  // stay in step, or the Markdown table breaks.
  md += peer ? " minimodem |\n|---:|---:|---:|---:|---:|\n" : "\n|---:|---:|---:|---:|\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    md += "| " + std::to_string(kNoiseLevels[i]) + " | " + std::to_string(r.weak) + " | " +
          std::to_string(r.open) + " | " + std::to_string(r.engine) + " |";
    if (peer) md += " " + (r.peerRan ? std::to_string(r.peer) : std::string("-")) + " |";
    md += "\n";
  }
  return md;
}

// A transmission that follows 10 s of noise: its text starts straight after
// the noise (no idle before it), and the noise goes on through it.
constexpr int kOnsetTrials = 20;
constexpr double kOnsetSnr = -5.0;
constexpr int kOnsetNoiseSeconds = 10;
// Characters at the start of the text looked at for what the onset costs.
constexpr std::size_t kOnsetStart = 20;

// The transmission has to be the letters-only text at 45.45 baud, because the decoded result is
// compared with kLettersText and decoded with code 455. It is passed in ready-made because main
// makes all the signals in a fixed order.
std::string OnsetTable(const std::vector<int16_t>& transmission) {
  struct Row {
    std::size_t duringNoise = 0, duringNoiseOpen = 0, errors = 0;
    bool exact = false, firstLost = false;
  };
  std::vector<Row> rows(kOnsetTrials);
  const std::u16string reference = kLettersText;
  const std::size_t lead = kOnsetNoiseSeconds * 8000;
  // 80,000 samples of silence stand in front of the signal. Noise is then made for the whole
  // length, so it runs on from the lead into the text without a seam.
  std::vector<int16_t> clean(lead, 0);
  clean.insert(clean.end(), transmission.begin(), transmission.end());
  // The power is measured on the transmission without the silent lead. Including the lead would
  // lower the mean, and the noise would come out too weak for the SNR named in the table.
  const double sigma = NoiseSigmaFor(MeanPower(transmission), kOnsetSnr);
  std::vector<std::thread> pool;
  for (int t = 0; t < kOnsetTrials; ++t) {
    pool.emplace_back([&, t] {
      // Each trial has its own seed, and the trial number is all that differs between trials.
      std::vector<int16_t> noisy = WhiteNoise(clean.size(), sigma, 0x0A5E7000ull + t);
      for (std::size_t i = 0; i < noisy.size(); ++i) {
        // Both values are whole numbers, so the sum needs no rounding, only the clamp before it
        // goes back to 16 bits.
        noisy[i] = static_cast<int16_t>(
            std::clamp(static_cast<double>(noisy[i]) + clean[i], -32768.0, 32767.0));
      }
      // The part before the signal is decoded on its own to count what is printed from noise. In
      // the full decode below such characters would stand in front of the text, where they
      // couldn't be told from a garbled start.
      const std::vector<int16_t> head(noisy.begin(), noisy.begin() + static_cast<long>(lead));
      Row& r = rows[static_cast<std::size_t>(t)];
      r.duringNoise = CodesToText(DecodeCodes(Decoder::Weak, 455, head), true).size();
      r.duringNoiseOpen =
          CodesToText(DecodeCodes(Decoder::WeakUnsquelched, 455, head), true).size();
      // Decoded in one go from the first noise sample. Characters printed during the lead are part
      // of this text, so they count as errors in the CER.
      const std::u16string text = Upper(CodesToText(DecodeCodes(Decoder::Weak, 455, noisy), true));
      r.errors = EditDistance(reference, text);
      // How the text begins: its first characters as sent, or all but the
      // first (missing, or read as another).
      const std::u16string start = reference.substr(0, kOnsetStart);
      const std::u16string rest = reference.substr(1, kOnsetStart - 1);
      r.exact = text.substr(0, kOnsetStart) == start;
      r.firstLost = !r.exact && (text.substr(0, kOnsetStart - 1) == rest ||
                                 text.substr(1, kOnsetStart - 1) == rest);
    });
  }
  for (std::thread& t : pool) t.join();
  std::size_t exact = 0, firstLost = 0, other = 0, noiseChars = 0, noiseOpen = 0, errors = 0;
  for (const Row& r : rows) {
    // A bool adds as 0 or 1. The three groups exclude each other and cover every case, so their
    // counts add up to the number of trials.
    exact += r.exact;
    firstLost += r.firstLost;
    other += !r.exact && !r.firstLost;
    noiseChars += r.duringNoise;
    noiseOpen += r.duringNoiseOpen;
    errors += r.errors;
  }
  char buf[768];
  // The noise characters are totals over all the trials, not averages. The CER divides the summed
  // errors by the text length times the number of trials.
  std::snprintf(
      buf, sizeof buf,
      "| trials | text starts as sent | only its first character lost or wrong | start garbled | "
      "characters in the 10 s of noise (squelch off) | CER over the whole text |\n"
      "|---:|---:|---:|---:|---:|---:|\n"
      "| %d | %zu | %zu | %zu | %zu (%zu) | %.3f%% |\n",
      kOnsetTrials, exact, firstLost, other, noiseChars, noiseOpen,
      100.0 * static_cast<double>(errors) / static_cast<double>(reference.size() * kOnsetTrials));
  return buf;
}

// A signal whose tones drift steadily from 60 Hz below the receivers' tuning
// to 60 Hz above it over its whole length.
constexpr int kDriftTrials = 10;
constexpr double kDriftSnr = -5.0;
constexpr double kDriftFromHz = -60.0, kDriftToHz = 60.0;

// The reference must be the text that the transmission carries. Main passes the same driftText to
// the encoder and to this function.
std::string DriftTable(const Options& o, const std::vector<int16_t>& transmission,
                       const std::u16string& reference, bool peer) {
  const double seconds = static_cast<double>(transmission.size()) / 8000.0;
  // The rate follows from the length, so the sweep ends at the upper limit just as the signal
  // does. The 120 Hz span over 100 s, for example, would give 1.2 Hz/s.
  const double rate = (kDriftToHz - kDriftFromHz) / seconds;
  // Swept once, before any noise is added. All trials share this signal and differ only in their
  // noise, which is itself not shifted.
  const std::vector<int16_t> swept = SweepFrequency(transmission, kDriftFromHz, rate);
  std::vector<Outcome> outcomes(kDriftTrials);
  std::vector<std::thread> pool;
  for (int t = 0; t < kDriftTrials; ++t) {
    pool.emplace_back([&, t] {
      const std::vector<int16_t> noisy = AddNoise(swept, kDriftSnr, 0xD71F7000ull + t);
      Outcome& r = outcomes[static_cast<std::size_t>(t)];
      for (std::size_t k = 0; k < std::size(kInProcess); ++k) {
        const Column c = kInProcessColumn[k];
        const std::u16string text = CodesToText(DecodeCodes(kInProcess[k], 455, noisy), true);
        r.errors[c] = EditDistance(reference, Upper(text));
        r.ran[c] = true;
      }
      if (!peer) return;
      const std::string path = o.outDir + "/drift_t" + std::to_string(t) + ".wav";
      if (!WriteWav(path, noisy)) return;
      if (const auto text = PeerDecode(path, 455)) {
        r.errors[kPeer] = EditDistance(reference, Upper(Widen(*text)));
        r.ran[kPeer] = true;
      }
    });
  }
  for (std::thread& t : pool) t.join();
  char head[256];
  std::snprintf(
      head, sizeof head,
      "%.0f s, %+.0f to %+.0f Hz (%.2f Hz/s), %.0f dB SNR, %d trials, %zu characters:\n\n", seconds,
      kDriftFromHz, kDriftToHz, rate, kDriftSnr, kDriftTrials, reference.size() * kDriftTrials);
  std::string md = head;
  md += "| receiver | CER |\n|---|---:|\n";
  for (int c = 0; c < kColumns; ++c) {
    std::size_t errors = 0;
    bool ran = false;
    for (const Outcome& r : outcomes) {
      errors += r.errors[c];
      ran = ran || r.ran[c];
    }
    // A decoder that gave no result in any trial gets no row, so it doesn't appear with a CER of
    // 0.
    if (!ran) continue;
    char row[128];
    std::snprintf(
        row, sizeof row, "| %s | %.3f%% |\n", kColumnNames[c],
        100.0 * static_cast<double>(errors) / static_cast<double>(reference.size() * kDriftTrials));
    md += row;
  }
  return md;
}

// CER at one SNR against the offset, one curve per receiver.
constexpr double kOffsetPlotSnr = -7.5;

// Turns the data round: the input has one set of curves per offset with the SNR along the axis,
// the result has one curve per decoder with the offset along it. Only the point at kOffsetPlotSnr
// is taken from each run.
std::vector<CerCurve> CerAgainstOffset(const std::vector<TuningRun>& runs) {
  std::vector<CerCurve> curves;
  for (const TuningRun& run : runs) {
    for (const CerCurve& c : run.curves) {
      auto it = std::find_if(curves.begin(), curves.end(),
                             [&](const CerCurve& k) { return k.decoder == c.decoder; });
      // The first run that has a decoder adds its curve, so the curves keep the column order.
      // insert can move the vector's storage, which is why its returned iterator replaces the old
      // one.
      if (it == curves.end()) it = curves.insert(curves.end(), CerCurve{c.decoder, "", {}});
      for (const CerPoint& p : c.points) {
        // An exact comparison works because -7.5 is a binary fraction that SnrList hits exactly. A
        // plot level that isn't in its list would leave the curves without points. In the new
        // point the snrDb member holds the offset in Hz, as the plot's horizontal value.
        if (p.snrDb == kOffsetPlotSnr)
          it->points.push_back({static_cast<double>(run.offsetHz), p.errors, p.characters});
      }
    }
  }
  return curves;
}

// The "Tuning error" section: the method, the summary and the CER tables.
std::string TuningSection(const Options& o, const std::string& table, const std::string& cer) {
  // Only the number of trials is put in from the options. The offsets, the tones and the -7.5 dB
  // of the plot are written out in the prose, so a change to kTuningOffsets or kOffsetPlotSnr has
  // to be made here as well. The image name must match the file that WriteDocuments writes.
  return "## Tuning error\n\n"
         "At 45.45 baud the letters-only transmission is moved 100, 50, 20 and 10 Hz down and "
         "up in frequency (at +50 Hz: mark 2175 Hz, space 2345 Hz) while every receiver stays "
         "tuned to 2125/2295 Hz. The whole signal is shifted before the noise is added: it is "
         "made analytic with a 255-tap Hilbert transformer and mixed with a complex tone of the "
         "offset, which keeps its power, timing and shape, with no image. Each offset, 0 Hz "
         "included, is measured with " +
         std::to_string(o.tuningTrials) +
         " trials per SNR (fewer than above, to keep the run short) on the same noise as the "
         "first " +
         std::to_string(o.tuningTrials) +
         " trials of the letters-only table above, so the loss compares the receivers on "
         "identical noise. The loss is the SNR at 1% CER at the offset minus that at 0 Hz. The "
         "weak-signal decoder follows the signal (automatic frequency control: it finds the "
         "pair of tones 170 Hz apart in the spectrum and retunes its tone filters in 5 Hz "
         "steps, up to 100 Hz either side); the other receivers stay where they are tuned. "
         "For scale: a filter matched to one 22 ms bit passes a tone 10 Hz off at "
         "sinc(10 Hz x 22 ms) = 0.92 of its amplitude, which costs the ideal receiver about "
         "0.7 dB.\n\n" +
         table + "\n![CER at -7.5 dB against the tuning error](accuracy_offset.svg)\n\n" + cer;
}

// The sections on noise alone and on a signal after noise.
std::string NoiseSection(const std::string& noise, const std::string& onset) {
  // The durations, the SNR and the counts come from the constants above, so this text follows when
  // they change.
  return "## Noise alone and the squelch\n\n"
         "The weak-signal decoder's squelch (setting `Squelch`, on by default) judges from the "
         "spectrum around the tones whether a signal is there: the power at the two tones "
         "against the noise between and around them, with hysteresis. While it is closed "
         "nothing is printed. Characters printed from " +
         std::to_string(kNoiseSeconds) +
         " s of white Gaussian noise at each level (RMS against full scale; at 0 dBFS most "
         "samples clip), decoded at 45.45 baud:\n\n" +
         noise + "\nA letters-only transmission at " + Format1(kOnsetSnr) +
         " dB SNR that follows " + std::to_string(kOnsetNoiseSeconds) +
         " s of noise (the text starts straight after the noise, with no idle frames before "
         "it; the noise goes on through it), weak-signal decoder, " +
         std::to_string(kOnsetTrials) + " noise seeds; the start is the text's first " +
         std::to_string(kOnsetStart) + " characters:\n\n" + onset + "\n";
}

// The table text starts with its own line of figures (length, range, rate, SNR, trials), which
// completes the sentence after the colon. The 60 Hz limits are written out here and have to follow
// kDriftFromHz and kDriftToHz.
std::string DriftSection(const std::string& drift) {
  return "## Drift\n\n"
         "The letters-only text sent twice at 45.45 baud, its tones drifting steadily from 60 Hz "
         "below the receivers' tuning to 60 Hz above it over the whole transmission (shifted as "
         "in the tuning-error runs, with a steadily changing offset): " +
         drift + "\n";
}

// docs/PERFORMANCE.md and its two plots.
void WriteDocuments(const Options& o, const std::vector<std::vector<CerCurve>>& perSpeed,
                    const std::vector<TuningRun>& perOffset, const std::string& summary,
                    const std::string& tables, const std::string& tuning,
                    const std::string& reception, const std::string& throughput) {
  // Two selections from the same curves: at45 compares the decoders at one speed and is labelled
  // by decoder, weak compares the speeds for one decoder and is labelled by speed.
  std::vector<CerCurve> at45, weak;
  for (const std::vector<CerCurve>& curves : perSpeed) {
    for (const CerCurve& c : curves) {
      // The label has to match in full, which keeps the letters-only table at the same speed out
      // of this plot. The weak plot leaves it out by searching for "letters", so both tests depend
      // on the labels that main gives.
      if (c.speed == "45.45") at45.push_back({c.decoder, "", c.points});
      if (c.decoder == "weak" && c.speed.find("letters") == std::string::npos) {
        weak.push_back({"", c.speed, c.points});
      }
    }
  }
  // The plots go into the same directory as PERFORMANCE.md, which links to them by bare file name.
  // A renamed plot needs its link changed too.
  WriteFile(o.docsDir + "/accuracy_45.svg",
            SvgPlot(at45, "Character error rate at 45.45 baud, five bits, white noise"));
  WriteFile(o.docsDir + "/accuracy_weak_speeds.svg",
            SvgPlot(weak, "Weak-signal decoder: character error rate per speed (baud)"));

  const std::u16string reference = kText;
  std::string md = "# Decoding performance\n\n";
  md += "Measured on " + Today() + " with\n\n```sh\n" + o.commandLine + "\n```\n\n";
  md += "## Method\n\n";
  md += "The text below (" + std::to_string(reference.size()) +
        " characters, letters and figures) is sent through the module's transmitter in "
        "five-bit Baudot (USA/ITA2) with mark 2125 Hz and space 2295 Hz, as the bench's "
        "encode job sends it: idle LTRS frames, the text, idle LTRS frames, all back to back, "
        "at 8% of full scale. White Gaussian noise is added at each SNR from +10 to -10 dB "
        "in 1 dB steps (at 45.45 baud in half steps below -5 dB, where the receivers cross 1% "
        "CER: between points a whole dB apart a straight line in log CER would put the "
        "crossing up to 0.1 dB too low) with a fixed seed per trial; the SNR is the signal power "
        "over the noise power in a "
        "3 kHz bandwidth (the total noise power at 8000 samples per second times 3000/4000). "
        "Each noisy signal is written as a 16-bit 8000 Hz mono WAV file (in `--out`) and "
        "decoded by\n\n"
        "- **engine**: the module's fixed-point receive engine, in-process;\n"
        "- **weak**: the weak-signal decoder, in-process, with its squelch on (the default); "
        "its parameters were chosen on noise "
        "of other seeds than these tables' (a second set, `--seed-base 1000`, gives the same "
        "SNR at 1% CER at 45.45 baud within 0.1 dB);\n"
        "- **minimodem**: from the WAV file, with `" +
        PeerCommand("FILE.wav", 455) +
        "` (other speeds: `--baudot --stopbits 1.5 RATE` in place of `rtty`);\n"
        "- **ideal**: a reference that is told the frame timing and decides each bit by the "
        "larger of the two bit-matched tone envelopes: the non-coherent detector with perfect "
        "timing, which no receiver that judges each bit on its own beats while the two tones "
        "are orthogonal over a bit. The weak-signal decoder goes below it by using more than "
        "one bit: the transmitter keeps its phase from bit to bit, so the bits already decided "
        "predict the phase of the next, and the decoder compares each bit's tone with that "
        "prediction as well as measuring its size (partly coherent detection). At 150 and 300 "
        "baud the 170 Hz shift spans only 1.1 and 0.57 bit periods, the tones leak into each "
        "other's bit filter, and other detectors can do better (the engine does at 300 "
        "baud).\n\n"
        "Codes become text with the module's conversion, returning to letters after a space "
        "as minimodem does (the text never needs figures after a space, so this changes "
        "nothing when no code is lost, and keeps one lost shift code from garbling more than "
        "a word). The character error rate (CER) is the Levenshtein distance between the "
        "decoded text (letters folded to capitals) and the sent text, over the length of the "
        "sent text, summed over the trials. Shift codes are frames too, and a lost one can "
        "cost a word, so on this text 1% CER takes a higher SNR than 1% of frames lost (the "
        "letters-only table below shows the difference). In the plots, points without any "
        "error or below 0.01% are left out.\n\n";
  const std::u16string letters = kLettersText;
  // The iterators narrow each char16_t to a char. That loses nothing, because both texts are plain
  // ASCII.
  md += "Text: `" + std::string(reference.begin(), reference.end()) + "`\n\n";
  md += "At 45.45 baud a second table uses a text of the same kind in letters only (" +
        std::to_string(letters.size()) +
        " characters, no shift codes, so every frame is one character and 1% CER is 1% of "
        "frames): `" +
        std::string(letters.begin(), letters.end()) + "`\n\n";
  md += "## SNR at 1% CER\n\n" + summary + "\n";
  md += "![CER at 45.45 baud](accuracy_45.svg)\n\n";
  md += "![CER of the weak-signal decoder per speed](accuracy_weak_speeds.svg)\n\n";
  md +=
      "## Character error rate per speed\n\nCER in percent; 0 means no error in all "
      "trials.\n\n" +
      tables;
  // Empty when no tuning runs were made. The plot and the section that links to it are left out
  // together, so the document has no link to a plot this run didn't write.
  if (!tuning.empty()) {
    WriteFile(o.docsDir + "/accuracy_offset.svg",
              SvgPlot(CerAgainstOffset(perOffset),
                      "Character error rate at -7.5 dB against tuning error, 45.45 baud",
                      "signal offset from the receivers' tuning (Hz)", 20.0));
    md += tuning;
  }
  md += reception;
  if (!throughput.empty()) {
    md +=
        "## Throughput\n\nTen minutes of 45.45-baud signal at 0 dB SNR "
        "(`throughput_10min.wav`), each receiver a whole process on one thread (start, file "
        "reading, decoding, text output), best of five runs taken in turns:\n\n" +
        throughput + "\n";
  }
  WriteFile(o.docsDir + "/PERFORMANCE.md", md);
}

}  // namespace

// accuracy_harness --decode weak|engine FILE.wav: prints the text a receiver
// decodes from a 45.45-baud file written by this program.
int DecodeFile(const std::string& decoder, const std::string& path) {
  // Any name other than "engine" selects the weak-signal decoder.
  const Decoder d = decoder == "engine" ? Decoder::Engine : Decoder::Weak;
  // Decoded at code 455 and with the same conversion setting as in the measurements. A file that
  // can't be read is passed on as an empty signal.
  const std::u16string text = CodesToText(DecodeCodes(d, 455, ReadOwnWav(path)), true);
  const std::string narrow(text.begin(), text.end());
  // Written by length and without an added line end, so the output is just what the receiver
  // printed.
  std::fwrite(narrow.data(), 1, narrow.size(), stdout);
  return 0;
}

// The order of the steps matters: list the measurements, make every clean signal, let the workers
// add noise and decode, join them, and only then sum up. The noise, onset, drift and throughput
// runs come after that, and the documents last, since they quote all the results.
int main(int argc, char** argv) {
  // Tested before Parse, which would reject --decode as a bad argument. MeasureThroughput starts
  // this program in this mode, so it must print nothing but the text and do no other work.
  if (argc == 4 && std::string(argv[1]) == "--decode") return DecodeFile(argv[2], argv[3]);
  const std::optional<Options> parsed = Parse(argc, argv);
  if (!parsed) return 2;
  const Options& o = *parsed;
  std::error_code ec;
  // With an error_code the call doesn't throw, and an existing directory is not an error.
  std::filesystem::create_directories(o.outDir, ec);
  if (!o.docsDir.empty()) std::filesystem::create_directories(o.docsDir, ec);
  // minimodem is looked for only when it is wanted. From here on peer, not o.peer, decides whether
  // it is used.
  const bool peer = o.peer && PeerAvailable();
  if (o.peer && !peer) std::fprintf(stderr, "minimodem not found: its column is left out\n");

  std::vector<Measurement> measurements;
  // With --no-snr-tables the list is empty, but o.speeds itself is left alone, so the tuning runs
  // below can still find 45.45 baud in it.
  for (int code : o.snrTables ? o.speeds : std::vector<int>{}) {
    // Only 45.45 baud gets the larger number of trials and the half steps. The other speeds get 21
    // whole steps with otherTrials each.
    measurements.push_back({code, SpeedName(code), kText, code == 455 ? o.trials : o.otherTrials,
                            false, false, 0, SnrList(code == 455)});
  }
  if (std::find(o.speeds.begin(), o.speeds.end(), 455) != o.speeds.end()) {
    if (o.snrTables) {
      measurements.push_back(
          {455, "45.45, letters only", kLettersText, o.trials, true, false, 0, SnrList(true)});
    }
    for (int offset : kTuningOffsets) {
      if (!o.tuning) break;
      char label[32];
      std::snprintf(label, sizeof label, "%+d Hz", offset);
      // "%+d Hz" would print zero as "+0 Hz", so that label is given by hand. The half steps are
      // needed here too, as the offset plot is drawn at -7.5 dB.
      measurements.push_back({455, offset ? label : "0 Hz", kLettersText, o.tuningTrials, true,
                              true, offset, SnrList(true)});
    }
  }

  // The transmitter's phase carries over from one transmission to the next,
  // so all signals are made here, before the workers start, always all of
  // them and in the same order: a signal does not depend on which speeds a
  // run measures.
  // Keyed by baud code, letters only, and offset in Hz.
  std::map<std::tuple<int, bool, int>, std::vector<int16_t>> clean;
  for (const qzspeed::OfferedSpeed& speed : qzspeed::kOfferedSpeeds) {
    clean[{speed.code, false, 0}] = EncodeTransmission(kText, speed.code, kLevel);
  }
  clean[{455, true, 0}] = EncodeTransmission(kLettersText, 455, kLevel);
  for (int offset : kTuningOffsets) {
    // Shifted copies of the one letters-only signal, not new transmissions, so the offsets differ
    // in nothing but frequency and the transmitter isn't run again. The unshifted signal must
    // already be in the map at this point.
    if (offset) clean[{455, true, offset}] = ShiftFrequency(clean[{455, true, 0}], offset);
  }
  // Made even when the squelch or drift runs are switched off, and after the signals above, so
  // that the sequence of transmissions stays the same for every set of options.
  const std::vector<int16_t> onset = EncodeTransmission(kLettersText, 455, kLevel, false);
  const std::u16string driftText = std::u16string(kLettersText) + u" " + kLettersText;
  const std::vector<int16_t> drifting = EncodeTransmission(driftText, 455, kLevel);

  // One job per measurement, SNR and trial. With the defaults the letters-only table alone takes
  // 26 x 60 = 1560 jobs, and the nine tuning runs take 9 x 26 x 20 = 4680.
  std::vector<Job> jobs;
  for (std::size_t m = 0; m < measurements.size(); ++m) {
    const Measurement& me = measurements[m];
    for (std::size_t s = 0; s < me.snrs.size(); ++s) {
      for (int t = 0; t < me.trials; ++t) {
        jobs.push_back(
            {m, me.baudCode, me.letters, s, me.snrs[s], t, me.tuning, me.offsetHz, o.seedBase});
      }
    }
  }
  auto usesPeer = [&](int code) {
    return peer && std::find(o.peerSpeeds.begin(), o.peerSpeeds.end(), code) != o.peerSpeeds.end();
  };

  // Sized before the workers start and never resized, so each worker can write to the slot of its
  // own job without a lock.
  std::vector<Outcome> outcomes(jobs.size());
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> done{0};
  std::mutex logMutex;
  auto worker = [&] {
    // Taking an index and moving the counter on is one atomic step, so no two workers get the same
    // job. A worker stops once the index is past the end. The results go by index, so the order in
    // which jobs finish doesn't matter.
    for (std::size_t i; (i = next++) < jobs.size();) {
      const Job& j = jobs[i];
      const std::u16string& reference = measurements[j.measurement].text;
      // The key has to be in the map already: for a missing one, operator[] would add an empty
      // signal while other workers read the map. A new kind of measurement therefore needs its
      // clean signal made above.
      const std::vector<int16_t> noisy =
          AddNoise(clean[{j.baudCode, j.letters, j.offsetHz}], j.snrDb, SeedFor(j));
      const std::string path = WavPath(o, j);
      // A failed write is only reported. The in-process decoders work from the samples in memory
      // and don't need the file.
      if (!WriteWav(path, noisy)) {
        std::lock_guard<std::mutex> lock(logMutex);
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
      }
      Outcome& r = outcomes[i];
      for (std::size_t k = 0; k < std::size(kInProcess); ++k) {
        const Column c = kInProcessColumn[k];
        const std::u16string text =
            CodesToText(DecodeCodes(kInProcess[k], j.baudCode, noisy), true);
        r.errors[c] = EditDistance(reference, Upper(text));
        r.ran[c] = true;
      }
      if (usesPeer(j.baudCode)) {
        // No result leaves ran false, and the trial is then left out of both the errors and the
        // characters of this decoder.
        if (const auto text = PeerDecode(path, j.baudCode)) {
          r.errors[kPeer] = EditDistance(reference, Upper(Widen(*text)));
          r.ran[kPeer] = true;
        }
      }
      // Counted apart from next, which counts jobs started, not finished. Each worker gets a
      // different n, so exactly one of them sees the last value and prints the final line.
      const std::size_t n = ++done;
      if (n % 50 == 0 || n == jobs.size()) {
        std::lock_guard<std::mutex> lock(logMutex);
        std::fprintf(stderr, "\r%zu/%zu signals decoded", n, jobs.size());
      }
    }
  };
  const unsigned threads = o.threads > 0
                               ? static_cast<unsigned>(o.threads)
                               : static_cast<unsigned>(std::max(1, qz::cpu::UsableCores()));
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  // Each thread gets its own copy of the worker, but the copies refer to the same counters, jobs
  // and outcomes.
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
  for (std::thread& t : pool) t.join();
  std::fprintf(stderr, "\n");
  const double elapsed = Seconds(started);

  // Sum the trials into curves, one table per speed.
  std::ofstream csv(o.outDir + "/results.csv");
  csv << "baud_code,text,snr_db,trial,decoder,errors,characters\n";
  std::vector<std::vector<CerCurve>> perSpeed;
  std::vector<TuningRun> perOffset;
  std::string tables, tuningTables;
  for (std::size_t m = 0; m < measurements.size(); ++m) {
    const Measurement& me = measurements[m];
    std::vector<CerCurve> curves;
    for (int c = 0; c < kColumns; ++c) {
      CerCurve curve{kColumnNames[c], me.label, {}};
      bool any = false;
      for (std::size_t s = 0; s < me.snrs.size(); ++s) {
        CerPoint p{me.snrs[s], 0, 0};
        for (std::size_t i = 0; i < jobs.size(); ++i) {
          // Trials without a result are passed over before the characters are added. The CER of a
          // decoder that failed on some files is thus taken over the files it did decode.
          if (jobs[i].measurement != m || jobs[i].snrIndex != s || !outcomes[i].ran[c]) continue;
          p.errors += outcomes[i].errors[c];
          p.characters += me.text.size();
          any = true;
          // The text column also tells the tuning runs apart, as in letters_+50Hz, letters_-50Hz
          // and letters_0Hz. to_string brings its own minus, so only a positive offset needs a
          // sign added.
          csv << me.baudCode << (me.letters ? ",letters" : ",contest")
              << (me.tuning ? (me.offsetHz > 0 ? "_+" : "_") + std::to_string(me.offsetHz) + "Hz,"
                            : ",")
              << me.snrs[s] << ',' << jobs[i].trial << ',' << kColumnNames[c] << ','
              << outcomes[i].errors[c] << ',' << me.text.size() << '\n';
        }
        // Added even when no trial had a result, so every curve has one point per SNR, in the same
        // order.
        curve.points.push_back(p);
      }
      // A decoder that never ran in this measurement, such as minimodem at a speed left out of
      // --peer-speeds, gets no column.
      if (any) curves.push_back(curve);
    }
    const std::string count = std::to_string(me.trials) + " trials per SNR, " +
                              std::to_string(static_cast<std::size_t>(me.trials) * me.text.size()) +
                              " characters";
    // The tuning runs are kept apart by offset and skip the rest of the loop. In perSpeed they
    // would show up in the summary as if they were further speeds.
    if (me.tuning) {
      tuningTables += "### " + me.label + " off (" + count + ")\n\n" + MarkdownTable(curves) + "\n";
      perOffset.push_back({me.offsetHz, curves});
      continue;
    }
    tables += "### " + me.label + " baud (" + count + ")\n\n" + MarkdownTable(curves) + "\n";
    perSpeed.push_back(curves);
  }
  const std::string summary = SummaryTable(perSpeed);
  // Results go to standard output, and progress and errors to standard error, so the tables can be
  // redirected without them.
  std::printf("%s\n%s", summary.c_str(), tables.c_str());
  std::string tuning;
  // Filled only when 45.45 baud is among the speeds and tuning is on. Otherwise the section stays
  // empty and WriteDocuments leaves it out.
  if (!perOffset.empty()) {
    const std::string table = TuningTable(perOffset);
    std::printf("\ntuning error at 45.45 baud:\n%s", table.c_str());
    tuning = TuningSection(o, table, tuningTables);
  }
  std::fprintf(stderr, "decoding took %.1f s on %u threads\n", elapsed, threads);

  std::string reception;
  // These runs use 45.45 baud whatever speeds were chosen. They start their own threads, which is
  // why they wait until the worker pool has ended.
  if (o.squelch) {
    const std::string noise = NoiseOnlyTable(o, peer);
    const std::string start = OnsetTable(onset);
    std::printf("\nnoise alone, characters in %d s:\n%s\nafter %d s of noise:\n%s", kNoiseSeconds,
                noise.c_str(), kOnsetNoiseSeconds, start.c_str());
    reception += NoiseSection(noise, start);
  }
  if (o.drift) {
    const std::string drift = DriftTable(o, drifting, driftText, peer);
    std::printf("\ndrift:\n%s", drift.c_str());
    reception += DriftSection(drift);
  }

  std::string throughput;
  // Comes last, when all the threads of the other runs have been joined, so that this program's
  // own work doesn't slow down the processes being timed.
  if (o.throughput) {
    throughput = ThroughputTable(MeasureThroughput(o, peer), peer);
    std::printf("\nten minutes of 45.45 baud at 0 dB:\n%s", throughput.c_str());
  }
  if (!o.docsDir.empty()) {
    WriteDocuments(o, perSpeed, perOffset, summary, tables, tuning, reception, throughput);
  }
  return 0;
}
