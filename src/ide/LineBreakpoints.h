#pragma once
// Sets the breakpoint value of a line of a source record's editor (and of
// the memory cell the line is linked to), for the parts of the window that
// see the assembler's headers, which cannot meet the editor's in one unit.
namespace tarn {

class EmulatorHost;
class MemoryImage;

// False when the record has no editor or the line does not exist.
bool SetSourceLineBreakpoint(EmulatorHost& Host, int Source, int Line, int Value);

// The breakpoint part of linking editor lines to the memory cells of a new
// assembly: every cell's breakpoint value cleared, each editor line's user
// pointer set to the first cell of the runs of cells it produced, and each
// line's breakpoint value put into that cell.
void LinkEditorLinesToCells(EmulatorHost& Host, MemoryImage& Memory);

}  // namespace tarn
