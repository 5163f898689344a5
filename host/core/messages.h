// How the bench tells the user about a failure: one message at a time, titled
// with the program's name, with an OK button. The window shows a message box,
// the command line writes a line to stderr, and tests record the texts.
#ifndef QZ_HOST_MESSAGES_H
#define QZ_HOST_MESSAGES_H

#include <string>
#include <vector>

namespace qz::bench {

enum class MessageIcon { None, Warning };

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // `text` is UTF-8.
  virtual void Show(const std::string& text, MessageIcon icon) = 0;
};

// Keeps every message, for tests and for callers that decide later.
class RecordedMessages : public MessageSink {
 public:
  struct Message {
    std::string text;
    MessageIcon icon;
  };
  void Show(const std::string& text, MessageIcon icon) override { all.push_back({text, icon}); }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Message& m : all) texts.push_back(m.text);
    return texts;
  }
  std::vector<Message> all;
};

}  // namespace qz::bench

#endif
