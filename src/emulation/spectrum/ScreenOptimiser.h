#pragma once
// The screen optimiser: rewrites the Spectrum screen in the memory image so
// that no character cell has a paper colour above its ink colour, without
// changing what it shows. Where paper > ink the two swap in the attribute
// and the cell's eight pixel bytes are inverted; screens meant for tape
// loaders are often wanted in this form.
namespace tarn {

class MemoryImage;

// Works through the assembler's address mapping of the selected machine on
// the value bytes only; gives the number of cells it changed.
int OptimiseSpectrumScreen(MemoryImage& memory);

}  // namespace tarn
