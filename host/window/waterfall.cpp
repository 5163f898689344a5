#include "host/window/waterfall.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace qz::bench {
namespace {

// Lines kept: the image's height.
constexpr int kLines = 256;
// Each line is this many pixels high on the screen.
constexpr int kLinePixels = 2;
// The colour scale spans this far below the recent peak, which falls back
// slowly after a strong signal so that a weak one shows too.
constexpr float kRangeDb = 50.0f;
constexpr float kPeakFallDbPerLine = 0.25f;
constexpr float kQuietestPeakDb = -70.0f;

// Dark blue through cyan and yellow to white as `t` goes from 0 to 1.
QRgb Shade(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  static const QColor stops[] = {QColor(0, 0, 32), QColor(0, 64, 160), QColor(0, 200, 200),
                                 QColor(240, 230, 0), QColor(255, 255, 255)};
  const float at = t * 4.0f;
  const int i = std::min(static_cast<int>(at), 3);
  const float f = at - static_cast<float>(i);
  auto mix = [f](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * f)); };
  return qRgb(mix(stops[i].red(), stops[i + 1].red()), mix(stops[i].green(), stops[i + 1].green()),
              mix(stops[i].blue(), stops[i + 1].blue()));
}

}  // namespace

Waterfall::Waterfall(QWidget* parent)
    : QWidget(parent),
      firstBin_(Spectrum::BinOf(kTuningLowHz)),
      lastBin_(Spectrum::BinOf(kTuningHighHz)),
      image_(lastBin_ - firstBin_ + 1, kLines, QImage::Format_RGB32),
      peakDb_(kQuietestPeakDb) {
  image_.fill(Shade(0));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setToolTip(QStringLiteral("Tune until the two traces sit on the markers (2125 and 2295 Hz)"));
}

void Waterfall::AddAudio(const int16_t* samples, int count) {
  spectrum_.Feed(samples, count, [this](const std::vector<float>& db) { AddLine(db); });
}

void Waterfall::Clear() {
  history_.clear();
  peakDb_ = kQuietestPeakDb;
  image_.fill(Shade(0));
  update();
}

int Waterfall::ColumnOf(double hz) const {
  return std::clamp(Spectrum::BinOf(hz) - firstBin_, 0, columns() - 1);
}

int Waterfall::StrongestColumn(int age) const {
  const std::vector<float>& line = history_.at(static_cast<size_t>(age));
  return static_cast<int>(std::max_element(line.begin(), line.end()) - line.begin());
}

void Waterfall::AddLine(const std::vector<float>& powerDb) {
  std::vector<float> band(powerDb.begin() + firstBin_, powerDb.begin() + lastBin_ + 1);
  // Scroll down by one line and draw the new one at the top.
  const qsizetype stride = image_.bytesPerLine();
  uchar* bits = image_.bits();
  std::memmove(bits + stride, bits, static_cast<size_t>(stride * (kLines - 1)));
  auto* top = reinterpret_cast<QRgb*>(image_.scanLine(0));
  peakDb_ = std::max(
      {peakDb_ - kPeakFallDbPerLine, kQuietestPeakDb, *std::max_element(band.begin(), band.end())});
  for (size_t c = 0; c < band.size(); ++c) top[c] = Shade((band[c] - peakDb_) / kRangeDb + 1.0f);
  history_.push_front(std::move(band));
  if (history_.size() > kLines) history_.pop_back();
  update();
}

void Waterfall::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The newest lines fill the widget from the top.
  const int shown = std::min((height() + kLinePixels - 1) / kLinePixels, image_.height());
  const QRect source(0, 0, image_.width(), shown);
  painter.drawImage(QRect(0, 0, width(), shown * kLinePixels), image_, source);
  if (shown * kLinePixels < height()) {
    painter.fillRect(0, shown * kLinePixels, width(), height() - shown * kLinePixels,
                     QColor(Shade(0)));
  }
  // A marker through the middle of each tone's column.
  painter.setPen(QPen(QColor(255, 64, 64), 1, Qt::DashLine));
  for (double hz : {kLowToneHz, kHighToneHz}) {
    const double x = (ColumnOf(hz) + 0.5) * width() / columns();
    painter.drawLine(QPointF(x, 0), QPointF(x, height()));
  }
}

}  // namespace qz::bench
