#pragma once
// The editors' pop-up item "&GotoDefinition": opens the line that defines
// the symbol the debug overlay showed last.
#include <functional>

namespace tarn {

class EditorView;

class GotoDefinition {
 public:
  // Source record and line of the symbol last shown by the overlay; the
  // record is -1 until the overlay has shown one.
  int cOverlaySrcID = -1;
  int cOverlaySrcLine = 0;

  std::function<void(int Source)> ShowSourceTab;  // active page of pcTarn
  std::function<bool()> SourcePageShowing;        // tsSource on top
  std::function<void()> ProcessMessages;
  std::function<bool(int Source)> CanFocus;
  std::function<void(int Source)> Focus;
  std::function<EditorView*(int Source)> View;

  // The item is offered only while the overlay shows a symbol.
  bool Offered() const { return cOverlaySrcID >= 0; }
  void mnuGotoSymbolClick();
};

}  // namespace tarn
