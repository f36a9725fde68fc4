#pragma once
// The window's table of source records. Record 0 is the main source. The
// window copies each editor's text into Lines before the assembler reads it.
#include <array>
#include <string>
#include <vector>

#include "window/SourceLines.h"

namespace tarn {

class SourceEditor;  // the editor of a source tab (owned by the window)

struct TSource {
  std::string FileName;
  std::string ShortName;  // the tab name: the file name without folder
  int Tab = -1;
  SourceEditor* OurEditor = nullptr;
  bool bHasEditor = false;  // the record has an editor (a tab) in this window
  // Shared with the assemblies reading them (see SourceLines).
  SourceLines Lines;
  bool bReload = false;
  bool bIsAMainFile = false;
  bool inUse() const { return bHasEditor || !FileName.empty(); }
};

struct SourceTable {
  static constexpr int kMaxSources = 256;
  std::array<TSource, kMaxSources> SourceFiles;

  // Index of the record with that tab name, -1 when there is none.
  int FindSourceTab(const std::string& TabName) const;
  // Index of the first record not in use, -1 when the table is full.
  int firstFree() const;
  void clear();
};

}  // namespace tarn
