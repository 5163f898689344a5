// Character-error-rate results: markdown tables and an SVG plot.
#ifndef QZ_BENCH_ACCURACY_REPORT_H
#define QZ_BENCH_ACCURACY_REPORT_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Errors and reference characters summed over the trials at one SNR.
struct CerPoint {
  double snrDb = 0.0;
  std::size_t errors = 0;
  std::size_t characters = 0;
  double Cer() const { return characters ? static_cast<double>(errors) / characters : 0.0; }
};

// One decoder at one speed, points in the order of the SNR list.
struct CerCurve {
  std::string decoder;
  std::string speed;
  std::vector<CerPoint> points;
};

// The SNR at which the CER first rises to `target` when going down from the
// highest SNR, interpolated linearly in SNR and log CER between the two
// neighbouring points (a CER of zero counts as half an error, so that the
// logarithm exists). -infinity when the CER stays below the target at every
// SNR, +infinity when it is at the target already at the highest; nullopt
// for an empty curve.
std::optional<double> SnrAtCer(const CerCurve& curve, double target);

// "-7.4 dB", "below -10 dB" or "above +10 dB" for a result of SnrAtCer over
// SNRs from `lowest` to `highest`.
std::string SnrText(double snr, double lowest, double highest);

// A markdown table: one row per SNR, one column per curve (all on the same
// SNR list), then the SNR at 1% CER.
std::string MarkdownTable(const std::vector<CerCurve>& curves);

// One row per speed, one column per decoder: the SNR at 1% CER.
std::string SummaryTable(const std::vector<std::vector<CerCurve>>& perSpeed);

// The curves of one run with the signal `offsetHz` off the receivers' tuning.
struct TuningRun {
  int offsetHz = 0;
  std::vector<CerCurve> curves;
};

// One row per offset, one column per decoder: the SNR at 1% CER, and at a
// non-zero offset the loss in dB against the 0 Hz run in parentheses (a
// positive loss means more signal is needed). A loss is left out where an SNR
// is off the measured range or the 0 Hz run is missing.
std::string TuningTable(const std::vector<TuningRun>& runs);

// An SVG line plot of CER (log scale, 1e-4 to 1) against SNR, or against
// another quantity held in the points' snrDb, named by `xLabel`, with a grid
// line every `xStep`.
std::string SvgPlot(const std::vector<CerCurve>& curves, const std::string& title,
                    const std::string& xLabel = "SNR in 3 kHz (dB)", double xStep = 2.0);

#endif
