/*
 * Ties a hex panel to the model that navigates it and forwards address and layout changes to that
 * model.
 */
#pragma once
// A memory window: a stay-on-top tool window that one hex panel fills.
#include <QWidget>

#include "ide/MemoryFormModel.h"
#include "ide/QelHexPanel.h"

namespace tarn {

class MemoryForm : public QWidget {
 public:
  explicit MemoryForm(QWidget* parent = nullptr);

  QelHexPanel* qelHC1() { return qelHC1_; }
  // Not the same object as qelHC1()->model(), which holds the panel's display state.
  MemoryFormModel& model() { return model_; }

  void ChangeAddress(int32_t Delta) { model_.ChangeAddress(Delta); }
  void SetStartAndDataBytesPerLine(uint32_t NewBase, uint32_t NewDataBPL, bool bShowAddr,
                                   bool bShowText) {
    model_.SetStartAndDataBytesPerLine(NewBase, NewDataBPL, bShowAddr, bShowText);
  }

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  // Must stay declared before model_, whose initialiser takes a reference to this panel's model.
  QelHexPanel* qelHC1_;
  MemoryFormModel model_;
};

}  // namespace tarn
