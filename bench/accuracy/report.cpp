/*
 * Turns error counts per SNR into report text, three kinds of markdown table and an SVG plot, all
 * returned as strings. The tables get their key figure along one path: SnrAtCer finds the crossing
 * of 1% CER and SnrText words it, with Lowest and Highest giving the range ends for infinite
 * results. SnrAtCer and SvgPlot share LogCer but treat error-free points differently: the first
 * counts them as half an error, the second leaves them out. No state is kept between calls.
 */
#include "bench/accuracy/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

std::string Format(const char* fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v + 0.0);  // + 0.0 turns -0 into 0
  return buf;
}

// Zero errors count as half of one and zero characters as one, so the logarithm is finite: 0
// errors in 1000 characters give log10(0.0005), about -3.3.
double LogCer(const CerPoint& p) {
  const double errors = p.errors ? static_cast<double>(p.errors) : 0.5;
  return std::log10(errors / static_cast<double>(std::max<std::size_t>(p.characters, 1)));
}

// Lowest and Highest read front(), so the curve must have points. Callers ask only after SnrAtCer
// has returned a value, which it doesn't for an empty curve.
double Lowest(const CerCurve& c) {
  double v = c.points.front().snrDb;
  for (const CerPoint& p : c.points) v = std::min(v, p.snrDb);
  return v;
}

double Highest(const CerCurve& c) {
  double v = c.points.front().snrDb;
  for (const CerPoint& p : c.points) v = std::max(v, p.snrDb);
  return v;
}

// Decimals grow as the rate falls: 12.34 prints as 12.3, 1.234 as 1.23 and 0.05 as 0.050. A bare 0
// means no errors at all, unlike a tiny rate shown as 0.000.
std::string CerCell(const CerPoint& p) {
  if (p.errors == 0) return "0";
  const double percent = 100.0 * p.Cer();
  return Format(percent >= 10.0 ? "%.1f" : (percent >= 1.0 ? "%.2f" : "%.3f"), percent);
}

// Plot geometry.
constexpr double kWidth = 760, kHeight = 500;
// The margins leave a plot area 500 wide and 400 high, so 100 units per decade of CER; the wide
// right one holds the legend.
constexpr double kLeft = 70, kRight = 190, kTop = 40, kBottom = 60;
constexpr double kMinLog = -4.0, kMaxLog = 0.0;
constexpr const char* kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e",
                                    "#9467bd", "#8c564b", "#e377c2", "#17becf"};

}  // namespace

std::optional<double> SnrAtCer(const CerCurve& curve, double target) {
  if (curve.points.empty()) return std::nullopt;
  // Sorting a copy keeps the caller's order and lets the scan run from the highest SNR down.
  std::vector<CerPoint> pts = curve.points;
  std::sort(pts.begin(), pts.end(),
            [](const CerPoint& a, const CerPoint& b) { return a.snrDb > b.snrDb; });
  const double goal = std::log10(target);
  for (std::size_t i = 0; i < pts.size(); ++i) {
    if (pts[i].Cer() < target) continue;
    if (i == 0) return std::numeric_limits<double>::infinity();
    const double a = LogCer(pts[i - 1]), b = LogCer(pts[i]);
    // With CER 0.001 at -6 dB and 0.1 at -8 dB, a is -3, b is -1 and the goal -2, so f is 0.5 and
    // the result -7 dB. The half error can put a above the goal, as with 0 errors in 20 characters
    // (0.025 against 0.01); the clamp then keeps the result between the two points. If b isn't
    // above a, the lower SNR is taken.
    const double f = b > a ? (goal - a) / (b - a) : 1.0;
    return pts[i - 1].snrDb + std::clamp(f, 0.0, 1.0) * (pts[i].snrDb - pts[i - 1].snrDb);
  }
  return -std::numeric_limits<double>::infinity();
}

std::string SnrText(double snr, double lowest, double highest) {
  if (snr == -std::numeric_limits<double>::infinity()) return Format("below %+.0f dB", lowest);
  if (snr == std::numeric_limits<double>::infinity()) return Format("above %+.0f dB", highest);
  return Format("%+.1f dB", std::round(snr * 10.0) / 10.0);  // no "-0.0"
}

std::string MarkdownTable(const std::vector<CerCurve>& curves) {
  std::string md = "| SNR (dB, 3 kHz) |";
  std::string rule = "|---:|";
  for (const CerCurve& c : curves) {
    md += " " + c.decoder + " CER % |";
    rule += "---:|";
  }
  md += "\n" + rule + "\n";
  // The first curve sets the rows and their SNR labels; the others are matched by index, not by
  // SNR. A shorter curve gets empty cells, and extra points of a longer one don't appear.
  const std::size_t rows = curves.empty() ? 0 : curves.front().points.size();
  for (std::size_t r = 0; r < rows; ++r) {
    const double snr = curves.front().points[r].snrDb;
    md += "| " + Format(snr == std::round(snr) ? "%+.0f" : "%+.1f", snr) + " |";
    for (const CerCurve& c : curves)
      md.append(" ").append(r < c.points.size() ? CerCell(c.points[r]) : "").append(" |");
    md += "\n";
  }
  md += "| **SNR at 1% CER** |";
  for (const CerCurve& c : curves) {
    const auto snr = SnrAtCer(c, 0.01);
    md += " **" + (snr ? SnrText(*snr, Lowest(c), Highest(c)) : std::string()) + "** |";
  }
  return md + "\n";
}

std::string SummaryTable(const std::vector<std::vector<CerCurve>>& perSpeed) {
  // Columns follow the order in which decoder names first appear across all speeds; a decoder
  // missing at one speed gets an empty cell there.
  std::vector<std::string> decoders;
  for (const auto& curves : perSpeed) {
    for (const CerCurve& c : curves) {
      if (std::find(decoders.begin(), decoders.end(), c.decoder) == decoders.end()) {
        decoders.push_back(c.decoder);
      }
    }
  }
  std::string md = "| baud |";
  std::string rule = "|---:|";
  for (const std::string& d : decoders) {
    md += " " + d + " |";
    rule += "---:|";
  }
  md += "\n" + rule + "\n";
  for (const auto& curves : perSpeed) {
    if (curves.empty()) continue;
    md += "| " + curves.front().speed + " |";
    for (const std::string& d : decoders) {
      const auto c = std::find_if(curves.begin(), curves.end(),
                                  [&](const CerCurve& x) { return x.decoder == d; });
      std::string cell;
      if (c != curves.end()) {
        const auto snr = SnrAtCer(*c, 0.01);
        if (snr) cell = SnrText(*snr, Lowest(*c), Highest(*c));
      }
      md += " " + cell + " |";
    }
    md += "\n";
  }
  return md;
}

std::string TuningTable(const std::vector<TuningRun>& runs) {
  std::vector<std::string> decoders;
  for (const TuningRun& r : runs) {
    for (const CerCurve& c : r.curves) {
      if (std::find(decoders.begin(), decoders.end(), c.decoder) == decoders.end()) {
        decoders.push_back(c.decoder);
      }
    }
  }
  std::string md = "| offset |";
  std::string rule = "|---:|";
  for (const std::string& d : decoders) {
    md += " " + d + " |";
    rule += "---:|";
  }
  md += "\n" + rule + "\n";
  // The curve of one decoder in one run, if that run has the decoder.
  auto curveOf = [](const TuningRun& r, const std::string& d) -> const CerCurve* {
    for (const CerCurve& c : r.curves) {
      if (c.decoder == d) return &c;
    }
    return nullptr;
  };
  for (const TuningRun& r : runs) {
    md += "| " + (r.offsetHz ? Format("%+.0f Hz", r.offsetHz) : std::string("0 Hz")) + " |";
    for (const std::string& d : decoders) {
      std::string cell;
      const CerCurve* c = curveOf(r, d);
      // NaN: no crossing to give.
      const double snr = c ? SnrAtCer(*c, 0.01).value_or(NAN) : NAN;
      // A value that isn't NaN implies that c is set and has points, as the calls here need.
      // Infinities pass and print as below or above.
      if (!std::isnan(snr)) cell = SnrText(snr, Lowest(*c), Highest(*c));
      double reference = NAN;
      // Of several 0 Hz runs with this decoder the last one counts.
      for (const TuningRun& zero : runs) {
        const CerCurve* z = zero.offsetHz == 0 ? curveOf(zero, d) : nullptr;
        if (z) reference = SnrAtCer(*z, 0.01).value_or(NAN);
      }
      if (r.offsetHz != 0 && std::isfinite(snr) && std::isfinite(reference)) {
        // Rounded as the SNRs are, so the loss is their printed difference.
        const double loss = std::round(snr * 10.0) / 10.0 - std::round(reference * 10.0) / 10.0;
        cell += Format(" (%+.1f)", std::round(loss * 10.0) / 10.0);
      }
      md += " " + cell + " |";
    }
    md += "\n";
  }
  return md;
}

std::string SvgPlot(const std::vector<CerCurve>& curves, const std::string& title,
                    const std::string& xLabel, double xStep) {
  double lo = 0, hi = 0;
  bool first = true;
  for (const CerCurve& c : curves) {
    for (const CerPoint& p : c.points) {
      lo = first ? p.snrDb : std::min(lo, p.snrDb);
      hi = first ? p.snrDb : std::max(hi, p.snrDb);
      first = false;
    }
  }
  // A single SNR, or no points, would make the divisor in x zero.
  if (hi <= lo) hi = lo + 1;
  const double plotW = kWidth - kLeft - kRight, plotH = kHeight - kTop - kBottom;
  auto x = [&](double snr) { return kLeft + (snr - lo) / (hi - lo) * plotW; };
  auto y = [&](double logCer) {
    // SVG's y grows downwards, so CER 1 lies at 40, 1% at 240 and 1e-4 at 440. A rate above 1 is
    // drawn on the top edge.
    const double v = std::clamp(logCer, kMinLog, kMaxLog);
    return kTop + (kMaxLog - v) / (kMaxLog - kMinLog) * plotH;
  };

  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Format("%.0f", kWidth) +
                    "\" height=\"" + Format("%.0f", kHeight) +
                    "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  svg +=
      "<text x=\"" + Format("%.0f", kLeft) + "\" y=\"24\" font-size=\"15\">" + title + "</text>\n";
  // Grid: decades of CER and every 2 dB of SNR.
  for (int d = static_cast<int>(kMinLog); d <= static_cast<int>(kMaxLog); ++d) {
    const double yy = y(d);
    svg += "<line x1=\"" + Format("%.1f", kLeft) + "\" x2=\"" + Format("%.1f", kLeft + plotW) +
           "\" y1=\"" + Format("%.1f", yy) + "\" y2=\"" + Format("%.1f", yy) +
           "\" stroke=\"#ccc\"/>\n";
    // From -2 up the labels are whole percentages; below that %g gives 0.1% and 0.01%, which %.0f
    // would round to 0%.
    svg += "<text x=\"" + Format("%.1f", kLeft - 8) + "\" y=\"" + Format("%.1f", yy + 4) +
           "\" text-anchor=\"end\">" +
           Format(d >= -2 ? "%.0f%%" : "%g%%", 100.0 * std::pow(10.0, d)) + "</text>\n";
  }
  // Lines lie on multiples of xStep, which must be positive: with lo at -11 and a step of 2 the
  // first is at -10. The 1e-9 keeps the line at hi when repeated addition slightly overshoots it.
  for (double s = std::ceil(lo / xStep) * xStep; s <= hi + 1e-9; s += xStep) {
    const double xx = x(s);
    svg += "<line x1=\"" + Format("%.1f", xx) + "\" x2=\"" + Format("%.1f", xx) + "\" y1=\"" +
           Format("%.1f", kTop) + "\" y2=\"" + Format("%.1f", kTop + plotH) +
           "\" stroke=\"#eee\"/>\n";
    svg += "<text x=\"" + Format("%.1f", xx) + "\" y=\"" + Format("%.1f", kTop + plotH + 18) +
           "\" text-anchor=\"middle\">" + Format("%+.0f", s) + "</text>\n";
  }
  svg += "<text x=\"" + Format("%.1f", kLeft + plotW / 2) + "\" y=\"" +
         Format("%.1f", kHeight - 15) + "\" text-anchor=\"middle\">" + xLabel + "</text>\n";
  svg += "<text transform=\"translate(18," + Format("%.1f", kTop + plotH / 2) +
         ") rotate(-90)\" text-anchor=\"middle\">character error rate</text>\n";
  svg += "<rect x=\"" + Format("%.1f", kLeft) + "\" y=\"" + Format("%.1f", kTop) + "\" width=\"" +
         Format("%.1f", plotW) + "\" height=\"" + Format("%.1f", plotH) +
         "\" fill=\"none\" stroke=\"black\"/>\n";
  // One polyline per curve; error-free points (a zero has no place on a log
  // scale) and points below the plot are left out, and break the line.
  for (std::size_t i = 0; i < curves.size(); ++i) {
    const std::string colour = kColours[i % std::size(kColours)];
    std::string path;
    // Points are joined in their stored order, not sorted by SNR as in SnrAtCer.
    for (const CerPoint& p : curves[i].points) {
      if (p.errors == 0 || LogCer(p) < kMinLog) {
        if (!path.empty()) {
          svg += "<polyline fill=\"none\" stroke-width=\"2\" stroke=\"" + colour + "\" points=\"" +
                 path + "\"/>\n";
        }
        path.clear();
        continue;
      }
      // The formats carry the separators, so path grows as x,y pairs split by spaces. The circle
      // shows a point with gaps on both sides, for which a one-point polyline draws nothing.
      path += Format("%.1f,", x(p.snrDb)) + Format("%.1f ", y(LogCer(p)));
      svg += "<circle r=\"2.5\" fill=\"" + colour + "\" cx=\"" + Format("%.1f", x(p.snrDb)) +
             "\" cy=\"" + Format("%.1f", y(LogCer(p))) + "\"/>\n";
    }
    // The last run of points has no gap after it to write it out.
    if (!path.empty()) {
      svg += "<polyline fill=\"none\" stroke-width=\"2\" stroke=\"" + colour + "\" points=\"" +
             path + "\"/>\n";
    }
    const double ly = kTop + 10 + 20.0 * static_cast<double>(i);
    const double lx = kLeft + plotW + 15;
    svg += "<line x1=\"" + Format("%.1f", lx) + "\" x2=\"" + Format("%.1f", lx + 25) + "\" y1=\"" +
           Format("%.1f", ly) + "\" y2=\"" + Format("%.1f", ly) +
           "\" stroke-width=\"2\" stroke=\"" + colour + "\"/>\n";
    svg += "<text x=\"" + Format("%.1f", lx + 32) + "\" y=\"" + Format("%.1f", ly + 4) + "\">" +
           curves[i].decoder + (curves[i].speed.empty() ? "" : " " + curves[i].speed) + "</text>\n";
  }
  // The 1% line.
  svg += "<line x1=\"" + Format("%.1f", kLeft) + "\" x2=\"" + Format("%.1f", kLeft + plotW) +
         "\" y1=\"" + Format("%.1f", y(-2)) + "\" y2=\"" + Format("%.1f", y(-2)) +
         "\" stroke=\"#888\" stroke-dasharray=\"4 3\"/>\n";
  return svg + "</svg>\n";
}
