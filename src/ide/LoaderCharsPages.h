#pragma once
// The side panel's "Mode 4" and "Edit Screen" pages: the widgets over the
// loader-character capture and the screen font editor. The emulated screen's
// mouse handler calls screenMouseDown; the assembler's end hands the font
// over through GetEditorFont.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "ide/FontEditor.h"
#include "ide/LoaderChars.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tarn {

class MemoryImage;
class WindowServices;

class LoaderCharsPages {
 public:
  // memory gives the window's memory image (made on demand).
  LoaderCharsPages(WindowServices& window, std::function<MemoryImage&()> memory);
  ~LoaderCharsPages();

  // Owned here until a panel takes them; whoever deletes them first wins.
  QPointer<QWidget> tsTapeMode4Stuff;
  QPointer<QWidget> tsEPC_Edit;
  QLineEdit* eLoadSpectrumScreen;
  QCheckBox* cbMode4MouseCapture;
  QPlainTextEdit* mMode4;
  QLabel* iEditFont;

  // A click on the emulated screen at Spectrum pixel (x, y): writes a font
  // character when "Edit Screen" shows, else captures when "Mouse Enabled"
  // is ticked.
  void screenMouseDown(int x, int y, bool shift, bool editScreenShown);
  void GetEditorFont(uint32_t Base, int Count);
  void btnLoadEmulatorScreenClick();

  LoaderChars& loaderChars();
  FontEditor& fontEditor();

 private:
  void showMode4Text();
  void showFont();

  WindowServices& window_;
  std::function<MemoryImage&()> memory_;
  std::unique_ptr<LoaderChars> chars_;
  std::unique_ptr<FontEditor> font_;
};

}  // namespace tarn
