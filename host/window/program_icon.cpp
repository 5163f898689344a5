#include "host/window/program_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace qz::bench {

// A dark tile with a two-tone keyed wave across it: the picture of what the
// bench encodes and decodes.
QPixmap ProgramPixmap(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size;
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(22, 52, 96));
  p.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s * 0.18, s * 0.18);

  // Mark, space, mark: a slower tone, then a faster one, then the slower again.
  QPainterPath wave;
  const double mid = s * 0.5;
  const double amplitude = s * 0.22;
  const int steps = std::max(32, size * 2);
  double phase = 0;  // continuous across the tone changes, as the transmitter keys
  for (int i = 0; i <= steps; ++i) {
    const double x = s * 0.1 + (s * 0.8) * i / steps;
    const double t = static_cast<double>(i) / steps;
    const double cycles = t < 1.0 / 3 || t > 2.0 / 3 ? 4.5 : 7.5;
    if (i > 0) phase += 2 * M_PI * cycles / steps;
    const double y = mid - amplitude * std::sin(phase);
    if (i == 0) {
      wave.moveTo(x, y);
    } else {
      wave.lineTo(x, y);
    }
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(255, 196, 64), std::max(1.0, s / 16), Qt::SolidLine, Qt::RoundCap));
  p.drawPath(wave);
  // A baseline, like a paper tape's feed line.
  p.setPen(QPen(QColor(140, 180, 230), std::max(1.0, s / 32)));
  p.drawLine(QPointF(s * 0.1, s * 0.84), QPointF(s * 0.9, s * 0.84));
  return pixmap;
}

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64}) icon.addPixmap(ProgramPixmap(size));
  return icon;
}

}  // namespace qz::bench
