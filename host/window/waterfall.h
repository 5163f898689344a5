// The tuning display: a waterfall (spectrogram) of 1500-2900 Hz, newest
// line at the top, with markers at the two tones a signal is tuned to.
// It takes the 8000 Hz audio that goes to the decoder, live or from a file,
// and draws a line for each spectrum (20 a second).
#ifndef QZ_HOST_WINDOW_WATERFALL_H
#define QZ_HOST_WINDOW_WATERFALL_H

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <deque>
#include <vector>

#include "host/core/spectrum.h"

namespace qz::bench {

class Waterfall : public QWidget {
  Q_OBJECT

 public:
  explicit Waterfall(QWidget* parent = nullptr);

  void AddAudio(const int16_t* samples, int count);
  // Empties the display.
  void Clear();

  // The display's columns: one per spectrum bin of the band, lowest first.
  int columns() const { return lastBin_ - firstBin_ + 1; }
  // The column that shows `hz`.
  int ColumnOf(double hz) const;
  // Lines drawn so far (at most the display's height in lines are kept).
  int lines() const { return static_cast<int>(history_.size()); }
  // The column of the strongest bin of line `age` (0: the newest).
  int StrongestColumn(int age) const;

  QSize sizeHint() const override { return {columns() * 2, 200}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void AddLine(const std::vector<float>& powerDb);

  Spectrum spectrum_;
  int firstBin_;
  int lastBin_;
  QImage image_;                            // one pixel per column and line, newest line at the top
  std::deque<std::vector<float>> history_;  // the band's power per line, newest first
  float peakDb_;
};

}  // namespace qz::bench

#endif
