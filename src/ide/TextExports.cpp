/*
 * Turns data into text for use elsewhere. The table exports share one template, which appends C
 * source to a memo line by line. The spaced copy first lets the editor fill the clipboard, then
 * reads that text back, aligns and marks it in SpacedText and puts the result in its place.
 */
#include "ide/TextExports.h"

#include <QClipboard>
#include <QGuiApplication>
#include <cstdio>
#include <vector>

#include "ide/SourceTabsEditor.h"
#include "window/Memo.h"

namespace tarn {

namespace {
// With no elements or a null pointer, only the closing blank line is added.
template <class T>
void exportTable(Memo& Out, const T* Data, int32_t Count, const std::string& Name, const char* Type,
                 int Digits) {
  if (Count >= 1 && Data) {
    char size[16];
    // Four digits are a minimum: a Count of 256 is written as 0x0100.
    std::snprintf(size, sizeof size, "%04X", static_cast<unsigned>(Count));
    Out.add(std::string("__attribute__((section(\"ROM\"))) const ") + Type + " " + Name + "[0x" +
            size + "] = {");
    std::string line = "  ";
    int onLine = 0;
    for (int32_t i = 0; i < Count; ++i) {
      // A full line is written only when another element follows, so it can end in a comma while
      // the last one ends in "};". 16 elements take one line, 17 take two.
      if (onLine == 16) {
        line += ",";
        Out.add(line);
        line = "  ";
        onLine = 0;
      }
      if (onLine > 0) line += ",";
      char element[16];
      std::snprintf(element, sizeof element, "0x%0*X", Digits, static_cast<unsigned>(Data[i]));
      line += element;
      ++onLine;
    }
    line += "};";
    Out.add(line);
  }
  Out.add("");
}

bool isLabelChar(char c) {
  return c == '$' || c == '%' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z');
}

// Counts from the first column, so an indented line has no label and gives 0.
std::size_t labelLength(const std::string& s) {
  std::size_t n = 0;
  while (n < s.size() && isLabelChar(s[n])) ++n;
  return n;
}
}  // namespace

void vExport_Table_u8(Memo& Out, const uint8_t* Data, int32_t Count, const std::string& Name) {
  exportTable(Out, Data, Count, Name, "u8", 2);
}

void vExport_Table_u32(Memo& Out, const uint32_t* Data, int32_t Count, const std::string& Name) {
  exportTable(Out, Data, Count, Name, "u32", 8);
}

std::string SpacedText(const std::string& Text) {
  Memo work;
  work.setText(Text);
  std::vector<std::string> lines = work.lines();
  // L is the longest label of the whole text, which is why the lines are gone through twice.
  std::size_t L = 0;
  for (const std::string& s : lines) L = std::max(L, labelLength(s));
  std::string out;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& s = lines[k];
    std::string line = s;
    const std::size_t label = labelLength(s);
    if (label > 0) {
      line = s.substr(0, label) + " ";
      std::size_t p = label;
      while (p < s.size() && s[p] == ' ') ++p;
      // With L = 6, text at index 8 behind the label "ab" moves to index 7, just past the longest
      // label and a blank. Text that starts before index L follows its label after one blank.
      if (p < s.size()) {
        // P counts from 1 in the alignment rule: column p + 1.
        if (p + 1 >= L + 1) line.resize(std::max(line.size(), L + 1), ' ');
        line += s.substr(p);
      }
    } else {
      std::size_t p = 0;
      while (p < s.size() && s[p] == ' ') ++p;
      // Unlabelled text indented by at least L moves to the same column; less indented and blank
      // lines stay as they are.
      if (p < s.size() && p + 1 >= L + 1) line = std::string(L + 1, ' ') + s.substr(p);
    }
    if (k > 0) out += "\r\n";
    for (char c : line) {
      out += c;
      // Going byte by byte is enough, since no byte of a multi-byte UTF-8 character equals a
      // blank.
      if (c == ' ') out += "\xE2\x80\x8B";
    }
  }
  return out;
}

void CopyAsSpacedText(SourceEditor* Active) {
  if (!Active) return;
  Active->View.CopyToClip();
  QClipboard* clip = QGuiApplication::clipboard();
  if (!clip) return;
  const std::string text = clip->text().toStdString();
  clip->setText(QString::fromStdString(SpacedText(text)));
}

}  // namespace tarn
