// Message boxes for the window: titled QZBENCH, one OK button, owned by the
// main dialog.
#ifndef QZ_HOST_WINDOW_MESSAGES_H
#define QZ_HOST_WINDOW_MESSAGES_H

#include <QPointer>
#include <QWidget>

#include "host/core/messages.h"

namespace qz::bench {

class MessageBoxes : public MessageSink {
 public:
  void SetOwner(QWidget* owner) { owner_ = owner; }
  void Show(const std::string& text, MessageIcon icon) override;

 private:
  QPointer<QWidget> owner_;
};

}  // namespace qz::bench

#endif
