#pragma once
// The editor's small string routines and its date-and-time form.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

// N copies of C (empty for N <= 0).
std::string DupChar(char C, int N);
// A and B alike but for the case of the letters a..z.
bool SameTextNoCase(std::string_view A, std::string_view B);
// Decimal text of N.
void IntToAnsiStr(int64_t N, std::string& S);
inline int MinOf(int A, int B) {
  return A < B ? A : B;
}
inline int MaxOf(int A, int B) {
  return A > B ? A : B;
}

// Empties Words[0..N], then takes up to N + 1 words separated by runs of
// TAB and blank; trailing separators give one more, empty word.
void SplitWords(std::string_view S, std::vector<std::string>& Words, int N);

enum TSelectionType { stStandard, stColumn, stLine };
// Puts the two corners of a selection in order for its kind.
void OrderSelection(TSelectionType Mode, int& X1, int& Y1, int& X2, int& Y2);

// Inserts S in front of character Pos of Line (bInsert) or overwrites from
// Pos on, first padding Line with blanks to Pos characters.
void PutTextAt(std::string_view S, std::string& Line, int Pos, bool bInsert);

// Takes the characters of S from Pos (1-based) up to the next LF or CR; LF,
// CR or CR LF ends the line and is skipped. EOL tells whether a line end was
// found.
void ReadTextLine(std::string_view S, std::string& Line, int& Pos, bool& EOL);

// The 32-bit MS-DOS date-and-time form: bits 0-4 seconds / 2, 5-10 minutes,
// 11-15 hours, 16-20 day, 21-24 month, 25-31 year - 1980; 0 for a year
// outside 1980..2107.
uint32_t DosDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second);
// The local date and time now in that form.
uint32_t CurrentDosDateTime();

}  // namespace tarn
