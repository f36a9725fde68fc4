#pragma once
// A document with a fixed clock, and the key-map's way of running one
// command as one undo step.
#include <string>
#include <vector>

#include "editor/EditorDocument.h"
#include "editor/EditorStrings.h"

namespace tarn {

inline constexpr uint32_t kTestTime = 0x5A2C6000;  // some day in 2025

struct TestDocument : EditorDocument {
  TestDocument() {
    CurrentTimeDate = [] { return kTestTime; };
    UpdateTimeDate();
  }
  // Replaces the document by Lines (a load: the history starts empty).
  void load(const std::vector<std::string>& Lines) {
    FreeAllLines();
    // The first line of an empty document starts an empty history; the
    // rest of the load is not recorded.
    for (const std::string& l : Lines) {
      AddLine(l);
      UndoEnabled = false;
    }
    UndoClear();
    CompressAll(true);
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (int n = 1; n <= FnLines(); ++n) out.push_back(GetLineText(n));
    return out;
  }
  template <class F>
  void command(F&& Body) {
    UndoNewKey_Start();
    Body();
    UndoNewKey_End();
  }
  void typeChar(int Line, int Col, char C) {
    command([&] {
      std::string t = GetLineText(Line);
      PutTextAt(std::string(1, C), t, Col, true);
      SetLineText(Line, t);
    });
  }
  void undo() {
    command([&] { Undo(); });
  }
  void redo() {
    command([&] { Redo(); });
  }
  void ticks(int N) {
    for (int i = 0; i < N; ++i) UndoTick();
  }
};

}  // namespace tarn
