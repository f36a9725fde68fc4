#pragma once
// The links an assembly found between source lines and memory cells (the
// assembly area's one walk over the cells) put into the source editors: each
// line's first cell, which the margin breakpoints and the run line reach the
// machine through, and its margin texts.
#include <cstdint>
#include <functional>

namespace tarn {

class AssemblyArea;
class MemoryImage;
class TQelEditor;

// Every line of every record's editor (EditorOf: null for a record without
// one) as Area's last walk left it; a line the walk did not reach is unlinked.
void ApplyLineLinks(const AssemblyArea& Area, MemoryImage& Memory,
                    const std::function<TQelEditor*(int)>& EditorOf);

// The breakpoint value (0..15) line Line of Editor carries into its cell; 0
// without an editor or such a line.
uint8_t LineBreakpointValue(TQelEditor* Editor, int Line);

}  // namespace tarn
