/*
 * Free functions for text, selection corners and dates that share no state between calls; larger
 * results come back through reference parameters. Text positions are 1-based for the caller and
 * become 0-based offsets inside, with a position below 1 taken as 1. The clock reader only gathers
 * local time fields and leaves the packing to the other date function.
 */
#include "editor/EditorStrings.h"

#include <ctime>
#include <utility>

namespace tarn {

bool SameTextNoCase(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i) {
    char a = A[i], b = B[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
    if (a != b) return false;
  }
  return true;
}

std::string DupChar(char C, int N) {
  return N <= 0 ? std::string() : std::string(N, C);
}

void IntToAnsiStr(int64_t N, std::string& S) {
  S = std::to_string(N);
}

void SplitWords(std::string_view S, std::vector<std::string>& Words, int N) {
  if (N < 0) return;
  if (static_cast<int>(Words.size()) < N + 1) Words.resize(N + 1);
  // Words left from an earlier call are dropped here; entries past N keep theirs.
  for (int k = 0; k <= N; ++k) Words[k].clear();
  const auto isSep = [](char c) { return c == ' ' || c == '\t'; };
  size_t i = 0;
  int taken = 0;
  bool more = !S.empty();
  while (more && taken < N + 1) {
    while (i < S.size() && isSep(S[i])) ++i;
    const size_t from = i;
    while (i < S.size() && !isSep(S[i])) ++i;
    Words[taken++] = std::string(S.substr(from, i - from));
    // For "a b " this is still true after "b", so a third pass stores an empty word.
    more = i < S.size();
  }
}

void OrderSelection(TSelectionType Mode, int& X1, int& Y1, int& X2, int& Y2) {
  // The row decides first: (5,2)-(3,4) stays as it is here, while the other modes sort each axis
  // alone and give (3,2)-(5,4).
  if (Mode == stStandard) {
    if (Y1 > Y2 || (Y1 == Y2 && X1 > X2)) {
      std::swap(X1, X2);
      std::swap(Y1, Y2);
    }
    return;
  }
  if (X1 > X2) std::swap(X1, X2);
  if (Y1 > Y2) std::swap(Y1, Y2);
}

void PutTextAt(std::string_view S, std::string& Line, int Pos, bool bInsert) {
  if (Pos < 1) Pos = 1;
  const size_t at = static_cast<size_t>(Pos) - 1;
  // With Pos 4, "ab" first grows to four characters, so inserting "X" gives "ab X ".
  if (Line.size() < at + 1) Line.resize(at + 1, ' ');
  if (bInsert) {
    Line.insert(at, S);
    return;
  }
  if (Line.size() < at + S.size()) Line.resize(at + S.size(), ' ');
  Line.replace(at, S.size(), S);
}

void ReadTextLine(std::string_view S, std::string& Line, int& Pos, bool& EOL) {
  Line.clear();
  EOL = false;
  if (Pos < 1) Pos = 1;
  size_t i = static_cast<size_t>(Pos) - 1;
  // At the end of S, Line is empty and EOL false, and Pos does not advance.
  if (i >= S.size()) return;
  const size_t from = i;
  while (i < S.size() && S[i] != '\n' && S[i] != '\r') ++i;
  Line.assign(S.substr(from, i - from));
  if (i < S.size()) {
    EOL = true;
    if (S[i] == '\r' && i + 1 < S.size() && S[i + 1] == '\n') ++i;
    ++i;
  }
  Pos = static_cast<int>(i) + 1;
}

uint32_t DosDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second) {
  if (Year < 1980 || Year > 2107) return 0;
  // The masks keep an out-of-range field from spilling into its neighbours.
  return static_cast<uint32_t>(Year - 1980) << 25 | static_cast<uint32_t>(Month & 15) << 21 |
         static_cast<uint32_t>(Day & 31) << 16 | static_cast<uint32_t>(Hour & 31) << 11 |
         static_cast<uint32_t>(Minute & 63) << 5 | static_cast<uint32_t>((Second / 2) & 31);
}

uint32_t CurrentDosDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return DosDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                     local.tm_min, local.tm_sec);
}

}  // namespace tarn
