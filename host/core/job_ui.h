// What the encode and decode jobs need of a user interface: a progress bar,
// a text panel for decoded text, and a chance to handle pending user input
// between blocks. The window and the command line each implement it.
#ifndef QZ_HOST_JOB_UI_H
#define QZ_HOST_JOB_UI_H

#include <cstdint>
#include <string>

namespace qz::bench {

class JobUi {
 public:
  virtual ~JobUi() = default;

  // Progress from `low` to `high`; positions beyond `high` show the bar full.
  virtual void SetRange(int64_t low, int64_t high) = 0;
  virtual void SetPosition(int64_t position) = 0;

  // The decode panel: emptied when a decode starts, then text appended.
  virtual void ClearText() {}
  virtual void AppendText(const std::u16string& text) { (void)text; }

  // The 8000 Hz audio as it goes to the decoder, for a level meter or a
  // tuning display.
  virtual void ShowAudio(const int16_t* samples, int count) {
    (void)samples;
    (void)count;
  }

  // Called between decoder blocks: handles what the user did meanwhile.
  // Returns false when the job has to end now (the window is closing).
  virtual bool KeepGoing() { return true; }
};

enum class JobResult {
  Ignored,  // nothing to do: no coder bound, no path or no text
  Done,
  Failed,   // a message told the user why
  Stopped,  // the file was left without a message (a silent stop of the walk)
  Ended,    // KeepGoing asked the job to end
};

}  // namespace qz::bench

#endif
