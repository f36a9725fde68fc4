#pragma once
// The start-up and clear-settings dialogs as Qt message boxes.
#include "ide/Startup.h"

class QWidget;

namespace tarn {

class QtMessagePrompt : public MessagePrompt {
 public:
  explicit QtMessagePrompt(QWidget* Parent) : parent_(Parent) {}
  Answer Ask(Kind K, const std::string& Text, Buttons B) override;

 private:
  QWidget* parent_;
};

}  // namespace tarn
