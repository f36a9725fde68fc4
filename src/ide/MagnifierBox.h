#pragma once
// The "Screen Position" group: the magnifier picture, the position and
// screen-address read-outs and the NIRVANA base and rows they use.
#include <QGroupBox>
#include <QImage>

class QLabel;
class QLineEdit;
class QSpinBox;

namespace tarn {

struct MagnifierView;
struct PixelBuffer;
struct WindowModel;

// A copy of a picture as a Qt image.
QImage ImageOfPixels(const PixelBuffer& pixels);

class MagnifierBox : public QGroupBox {
 public:
  explicit MagnifierBox(WindowModel& model, QWidget* parent = nullptr);

  void showView(const MagnifierView& view);
  // The edits take the model's values.
  void refresh();

  QLabel* Mag = nullptr;
  QLabel* lScreenX = nullptr;
  QLabel* lScreenY = nullptr;
  QLabel* lScreenAddr = nullptr;
  QLabel* lScreenAttrAddr = nullptr;
  QLabel* lScreenNIVANA_Line = nullptr;
  QLabel* lScreenNIVANA_Attr = nullptr;
  QLineEdit* eNIRVANABASE = nullptr;
  QSpinBox* jceNIRVANAROWS = nullptr;

 private:
  WindowModel& model_;
};

}  // namespace tarn
