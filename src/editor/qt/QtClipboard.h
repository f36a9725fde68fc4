#pragma once
// The system clipboard for the editor: 8-bit text through Latin-1, so that
// every byte of a line goes out and comes back unchanged.
#include "editor/Clipboard.h"

namespace tarn {

class QtClipboard : public EditorClipboard {
 public:
  bool HasText() const override;
  std::string GetText() const override;
  void SetText(const std::string& Text) override;
};

}  // namespace tarn
