// "Copy To Tarn": the annotated grid as assemblable source, built from what
// the last update left in it. Equ lines for the named displacements in use
// and the labels below the range, the range itself from its org, then the
// labels above it.
#include "disasm/KavraNew.h"

namespace tarn {

namespace {

bool isLabelStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool isLabelChar(char c) {
  return isLabelStart(c) || (c >= '0' && c <= '9') || c == '#' || c == '$' || c == '%' || c == '~';
}

// Anything but a single character gives 0, which matches no case in KavraNewAddCode.
char upper(const std::string& type) {
  if (type.size() != 1) return 0;
  const char c = type[0];
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool endsWithQuote(const std::string& s) {
  return !s.empty() && s.back() == '"';
}

// Holds back two sorts of output while it walks the range: a data line that may still grow (the
// pending fields) and a run of space bytes (the space fields). Both must be flushed before a later
// line is written, or the source would come out in the wrong order.
class SourceWriter {
 public:
  SourceWriter(KavraNew& tool, std::vector<std::string>& out) : k_(tool), out_(out) {
    labelWidth_ = k_.options.TidyLabelWidth;
    commentColumn_ = k_.options.TidyCommentColumn;
    instructionWidth_ = commentColumn_ - labelWidth_;
    dataExcess_ = static_cast<int>(k_.options.jceKvn_DataExcess);
  }

  void KavraNewEmitLine(int64_t Address, const std::string& Label, const std::string& Text,
                        std::string Comment) {
    // The address goes in front of the comment before the test for an empty one, so with this
    // option on, lines that had no comment get one too.
    if (k_.options.cbKavraNewCommentAddr)
      Comment = k_.KavraNewPrefixedNumberText(Address, 4) + " " + Comment;
    // The added blank keeps a label longer than the label field apart from the text; such a line
    // just runs further right.
    std::string line = Label + " ";
    if (static_cast<int>(line.size()) < labelWidth_)
      line.resize(static_cast<std::size_t>(labelWidth_), ' ');
    line += Text;
    if (!Comment.empty()) {
      if (static_cast<int>(line.size()) < commentColumn_)
        line.resize(static_cast<std::size_t>(commentColumn_), ' ');
      line += "; " + Comment;
    }
    out_.push_back(std::move(line));
  }

  static bool KavraNewIsPlainLabel(const std::string& Text) {
    if (Text.empty() || !isLabelStart(Text[0])) return false;
    for (const char c : Text)
      if (!isLabelChar(c)) return false;
    return true;
  }

  void KavraNewEmitEqu(const std::string& Name, int64_t Value) {
    // A name that fails the label test is dropped without a message, since it could not stand
    // before equ.
    if (!KavraNewIsPlainLabel(Name)) return;
    KavraNewEmitLine(Value & 0xFFFF, Name,
                     "equ " + k_.KavraNewPrefixedNumberText(Value & 0xFFFF, 4), "");
  }

  void KavraNewAddLabelsInRange(int64_t From, int64_t To) {
    // An empty range adds nothing, not even the closing blank line. This is the case below a range
    // that starts at 0, where To is -1.
    if (From > To) return;
    for (int64_t a = From; a <= To; ++a) {
      const std::string& c = cell(KavraNew::kLabelC, a);
      if (!c.empty()) KavraNewEmitEqu(c, a);
      const std::string& d = cell(KavraNew::kLabelD, a);
      if (!d.empty()) KavraNewEmitEqu(d, a);
    }
    out_.emplace_back();
  }

  void KavraNewAddUsedOffsets() {
    // Displacements are written with the hex format switched off. The setting belongs to the tool,
    // so it is saved here and put back at the end.
    const uint8_t saved = k_.KavraNewNumberFormatHex;
    k_.KavraNewNumberFormatHex = 0;
    bool first = true;
    for (int reg = 0; reg < 2; ++reg) {
      const auto& used = reg == 0 ? k_.KavraNewUsedIXOffsets : k_.KavraNewUsedIYOffsets;
      const KavraNewGrid& grid = reg == 0 ? k_.sgOffsetsIX : k_.sgOffsetsIY;
      bool any = false;
      // Sets 0 and 1 are left out of both passes; a register with no used entry in sets 2 to 15
      // gets no heading.
      for (int s = 2; s < 16; ++s)
        for (const uint8_t m : used[static_cast<std::size_t>(s)]) any = any || m != 0;
      if (!any) continue;
      if (!first) out_.emplace_back();
      first = false;
      out_.push_back(reg == 0 ? "// Used IX offset defns" : "// Used IY offset defns");
      for (int s = 2; s < 16; ++s) {
        bool setUsed = false;
        for (int i = 0; i < 256; ++i) {
          if (!used[static_cast<std::size_t>(s)][static_cast<std::size_t>(i)]) continue;
          setUsed = true;
          // Index i stands for displacement i - 128, so index 123 is -5. Its name sits in the grid
          // at row i + 1, column s + 1.
          const int d = i - 128;
          KavraNewEmitEqu(grid.cell(s + 1, i + 1), d < 0 ? -d : d);
        }
        if (setUsed) out_.emplace_back();
      }
    }
    k_.KavraNewNumberFormatHex = saved;
  }

  void KavraNewAddCode() {
    const int64_t end = static_cast<int64_t>(k_.KavraNewStart) + k_.KavraNewLength;
    int64_t a = k_.KavraNewStart;
    while (a < end) {
      switch (upper(cell(KavraNew::kType, a))) {
        case 'I': {
          const std::string& code = cell(KavraNew::kCode, a);
          const std::string& label = cell(KavraNew::kLabelC, a);
          const std::string& comment = cell(KavraNew::kComment, a);
          // These are the continuation rows of multi-byte items. Without a label they are skipped
          // and leave a pending data line open, so two dw items can still merge across them. With
          // a label, the item is flushed first, because "equ *-1" counts back from the position
          // after it.
          if (code.size() >= 5 && code.compare(0, 3, "equ") == 0) {
            if (!label.empty()) {
              flushSpace();
              flushPending();
              KavraNewEmitLine(a, label, code, comment);
              blankWritten_ = false;
              break_ = true;
            }
          } else {
            flushSpace();
            flushPending();
            enterKind(0);
            KavraNewEmitLine(a, label, code, comment);
            blankWritten_ = false;
          }
          // A FLAGS cell of 0001 asks for a blank line before the next item; enterKind writes it.
          if (cell(KavraNew::kFlags, a) == "0001") break_ = true;
          break;
        }
        case 'S': {
          flushPending();
          enterKind(1);
          const bool annotated = !cell(KavraNew::kLabelC, a).empty() ||
                                 !cell(KavraNew::kLabelD, a).empty() ||
                                 !cell(KavraNew::kComment, a).empty();
          if (spaceCount_ == 0) {
            break_ = false;
            startSpace(a);
          } else if (annotated) {
            // A label or comment has to stand at its own address, so it closes the run and opens
            // another. Ten space rows with a label on the fourth give "ds 3" and then "ds 7".
            flushSpace();
            startSpace(a);
          }
          ++spaceCount_;
          break;
        }
        case 'A':
        case 'B':
          flushSpace();
          // Text and byte rows count as different kinds, so they never share a db line and a blank
          // line parts them. W and L rows below share one kind and can join in one dw line.
          enterKind(upper(cell(KavraNew::kType, a)) == 'A' ? 3 : 2);
          addData(a);
          break;
        case 'W':
        case 'L':
          flushSpace();
          enterKind(4);
          addData(a);
          break;
        case 'H':
          flushSpace();
          enterKind(5);
          addData(a);
          break;
        default:
          break;
      }
      ++a;
    }
    // The last run or data line is still held back when the loop ends.
    flushSpace();
    flushPending();
  }

 private:
  const std::string& cell(int column, int64_t address) const {
    return k_.jvSG_Kavra.cell(column, static_cast<int>(address) + 1);
  }

  void flushSpace() {
    if (spaceCount_ == 0) return;
    const std::string ds = "ds " + std::to_string(spaceCount_);
    if (!spaceLabelC_.empty() && !spaceLabelD_.empty()) {
      // One line carries one label, so the data label gets its own "equ *" ahead of the ds, while
      // the position is still the start of the run.
      KavraNewEmitLine(spaceAddress_, spaceLabelD_, "equ *", "");
      KavraNewEmitLine(spaceAddress_, spaceLabelC_, ds, spaceComment_);
    } else if (!spaceLabelC_.empty()) {
      KavraNewEmitLine(spaceAddress_, spaceLabelC_, ds, spaceComment_);
    } else if (!spaceLabelD_.empty()) {
      KavraNewEmitLine(spaceAddress_, spaceLabelD_, ds, spaceComment_);
    } else {
      KavraNewEmitLine(spaceAddress_, "", ds, spaceComment_);
    }
    spaceCount_ = 0;
    blankWritten_ = false;
  }

  void startSpace(int64_t a) {
    spaceAddress_ = a;
    spaceLabelC_ = cell(KavraNew::kLabelC, a);
    spaceLabelD_ = cell(KavraNew::kLabelD, a);
    spaceComment_ = cell(KavraNew::kComment, a);
  }

  void flushPending() {
    // Empty text means that nothing is pending, which is why clearing the text alone is enough
    // after the line is written.
    if (pendingText_.empty()) return;
    KavraNewEmitLine(pendingAddress_, pendingLabel_, pendingText_, pendingComment_);
    pendingText_.clear();
    blankWritten_ = false;
  }

  void blankOnce() {
    if (blankWritten_) return;
    out_.emplace_back();
    blankWritten_ = true;
  }

  // Puts one blank line before a change of kind, or where break_ asks for it. The pending line
  // goes out first so that the blank follows it. After a change of kind break_ is already cleared,
  // so the two reasons don't add up to two blanks.
  void enterKind(int k) {
    if (k != kind_) {
      flushPending();
      blankOnce();
      kind_ = k;
      break_ = false;
    }
    if (break_) {
      flushPending();
      blankOnce();
      break_ = false;
    }
  }

  void addData(int64_t a) {
    const std::string& label = cell(KavraNew::kLabelC, a);
    const std::string& text = cell(KavraNew::kCode, a);
    const std::string& comment = cell(KavraNew::kComment, a);
    // Data joins the pending line only if it has no label or comment of its own and shares the
    // kind and the first three characters, such as "db ".
    if (!pendingText_.empty() && label.empty() && comment.empty() && pendingKind_ == kind_ &&
        pendingText_.size() >= 3 && text.size() >= 3 &&
        pendingText_.compare(0, 3, text, 0, 3) == 0) {
      std::string merged;
      bool merges = false;
      if (endsWithQuote(pendingText_) && endsWithQuote(text) && text.size() >= 4) {
        // Drops the closing quote of one and the opening part of the other: db "A" and db "B"
        // become db "AB".
        merged = pendingText_.substr(0, pendingText_.size() - 1) + text.substr(4);
        merges = true;
      } else if (!endsWithQuote(pendingText_) && !endsWithQuote(text)) {
        // Unquoted items are joined by a comma: "dw 1" and "dw 2" become "dw 1,2". A quoted and an
        // unquoted item don't merge, and the new one starts its own line.
        merged = pendingText_ + "," + text.substr(3);
        merges = true;
      }
      // The limit itself is excluded: with a width of 32 and an excess of 0, a merged text of 31
      // characters fits and one of 32 starts a new line.
      if (merges && static_cast<int>(merged.size()) < instructionWidth_ + dataExcess_) {
        pendingText_ = std::move(merged);
        return;
      }
    }
    flushPending();
    pendingAddress_ = a;
    pendingLabel_ = label;
    pendingText_ = text;
    pendingComment_ = comment;
    pendingKind_ = kind_;
  }

  KavraNew& k_;
  std::vector<std::string>& out_;
  int labelWidth_ = 24;
  int commentColumn_ = 56;
  int instructionWidth_ = 32;
  int dataExcess_ = 0;

  int64_t pendingAddress_ = 0;
  std::string pendingLabel_, pendingText_, pendingComment_;
  int pendingKind_ = 0;
  int64_t spaceCount_ = 0;
  int64_t spaceAddress_ = 0;
  std::string spaceLabelC_, spaceLabelD_, spaceComment_;
  int kind_ = 0;
  bool break_ = false;
  bool blankWritten_ = false;
};

}  // namespace

std::vector<std::string> KavraNew::KavraNewSourceLines() {
  std::vector<std::string> out;
  SourceWriter w(*this, out);
  w.KavraNewAddUsedOffsets();
  w.KavraNewAddLabelsInRange(0, static_cast<int64_t>(KavraNewStart) - 1);
  out.emplace_back("; Code starts");
  w.KavraNewEmitLine(KavraNewStart, "", "org " + KavraNewPrefixedNumberText(KavraNewStart, 4), "");
  out.emplace_back();
  w.KavraNewAddCode();
  // For a start of 8000 hex and a length of 100 hex this covers 8100 to FFFF. A range that ends at
  // FFFF makes From 10000 hex, and nothing is added.
  w.KavraNewAddLabelsInRange(static_cast<int64_t>(KavraNewStart) + KavraNewLength, 0xFFFF);
  return out;
}

}  // namespace tarn
