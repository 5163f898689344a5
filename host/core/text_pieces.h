// The decoder's pieces of text on their way to the decode panel, for the file
// and the live decode alike.
#ifndef QZ_HOST_TEXT_PIECES_H
#define QZ_HOST_TEXT_PIECES_H

#include <string>

#include "host/core/job_ui.h"

namespace qz::bench {

// The decoder's pieces of text on their way to the panel. A piece that ends
// on the first half of a surrogate pair keeps it back for the next one, so
// that a pair the decoder hands out over two calls arrives whole.
class TextPieces {
 public:
  explicit TextPieces(JobUi& ui) : ui_(ui) {}

  void Append(const std::u16string& piece) {
    if (piece.empty()) return;
    std::u16string text = held_ + piece;
    held_.clear();
    if (IsHighSurrogate(text.back())) {
      held_ = text.back();
      text.pop_back();
    }
    if (!text.empty()) ui_.AppendText(text);
  }
  // At the job's end: a first half that never found its second is shown as
  // U+FFFD.
  void Finish() {
    if (!held_.empty()) ui_.AppendText(u"\uFFFD");
    held_.clear();
  }

 private:
  static bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }

  JobUi& ui_;
  std::u16string held_;
};

}  // namespace qz::bench

#endif
