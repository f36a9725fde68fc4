#pragma once
// Two text utilities: a table of bytes or words as a C array in a section
// named ROM, appended to a memo; and a selection as text whose label column
// stays aligned and whose blanks survive programs that merge runs of blanks.
#include <cstdint>
#include <string>

namespace tarn {

class Memo;
class SourceEditor;

void vExport_Table_u8(Memo& Out, const uint8_t* Data, int32_t Count, const std::string& Name);
void vExport_Table_u32(Memo& Out, const uint32_t* Data, int32_t Count, const std::string& Name);

// The spaced form of a text of CR/LF, LF or CR separated lines; the result's
// lines are separated by CR/LF and every blank is followed by U+200B (UTF-8).
std::string SpacedText(const std::string& Text);
// The active editor's selection onto the clipboard in the spaced form.
void CopyAsSpacedText(SourceEditor* Active);

}  // namespace tarn
