#pragma once
// The "GIF Options (saving video with huge files)" group: the edits and
// buttons of the GIF recording, shown from and written into its model.
#include <QGroupBox>

class QDoubleSpinBox;
class QLineEdit;
class QPushButton;

namespace tarn {

class GifCapture;
struct WindowModel;

class GifCaptureBox : public QGroupBox {
 public:
  GifCaptureBox(GifCapture& gif, WindowModel& model, QWidget* parent = nullptr);

  // Shows the model's values (after a preset, a clip drag or a settings load).
  void refresh();

  QPushButton* btnStartGIF = nullptr;
  QPushButton* btnPauseGIF = nullptr;
  QPushButton* btnStopGIF = nullptr;
  QDoubleSpinBox* jceGIFFrameInterleave = nullptr;
  QDoubleSpinBox* jceGIFDelay = nullptr;
  QDoubleSpinBox* jceGIF_Scale = nullptr;
  QDoubleSpinBox* jceGIF_Left = nullptr;
  QDoubleSpinBox* jceGIF_Right = nullptr;
  QDoubleSpinBox* jceGIF_Top = nullptr;
  QDoubleSpinBox* jceGIF_Bottom = nullptr;
  QLineEdit* eGIF_Path = nullptr;

 private:
  void take();
  void showButtons();

  GifCapture& gif_;
  WindowModel& model_;
};

}  // namespace tarn
