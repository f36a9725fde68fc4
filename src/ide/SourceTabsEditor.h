#pragma once
// The editor of a source tab: the editor control with its document files
// and the settings every source tab gets.
#include "editor/DocumentFiles.h"
#include "editor/qt/QelEditor.h"

namespace tarn {

class SourceEditor : public TQelEditor {
 public:
  explicit SourceEditor(QWidget* Parent = nullptr);

  DocumentFiles Files{View};

  bool Modified() const { return Doc.EditChangedF; }
  void ClearModified() { Doc.EditChangedF = false; }
};
using TOurEditor = SourceEditor;

}  // namespace tarn
