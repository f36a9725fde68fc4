/*
 * Lays out a source line by running its characters through a state machine that appends to
 * OutLine. TextTidyLine resets the per-line state, returns block comment lines untouched, picks
 * the instruction column from the mnemonic, feeds TidyChar, and then updates the nesting depths
 * for the lines that follow. Lines must therefore come in source order, and TextTidySetColumns has
 * to run before a new text, since it clears the depths and the block comment flag.
 */
#include "editor/TextTidy.h"

#include <algorithm>
#include <cmath>

#include "assembler/Tokens.h"

namespace tarn {

namespace {

bool isLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isLabelChar(char c) {
  return isLetter(c) || (c >= '0' && c <= '9') || c == '$' || c == '%' || c == '_';
}
char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

int setting(double Value) {
  // Converting NaN or an infinity to int is undefined, so these become 1 before the clamp.
  if (!std::isfinite(Value)) return 1;
  return static_cast<int>(std::clamp(std::round(Value), 1.0, 256.0));
}

// A quote directly behind the register name AF is the apostrophe of AF'.
bool endsInAF(std::string_view S) {
  return S.size() >= 2 && upper(S[S.size() - 2]) == 'A' && upper(S[S.size() - 1]) == 'F';
}

// Whether a block comment opens on S: "(*" or "/*" where a comment can
// start, that is outside strings, character constants and a line comment.
bool opensBlockComment(std::string_view S) {
  char quote = 0;
  for (size_t i = 0; i < S.size(); ++i) {
    const char c = S[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    if ((c == '"' || c == '\'') && !endsInAF(S.substr(0, i))) {
      quote = c;
      continue;
    }
    if (c == ';') return false;
    if ((c == '(' || c == '/') && i + 1 < S.size() && S[i + 1] == '*') return true;
  }
  return false;
}

bool isOneOf(std::string_view Word, std::initializer_list<std::string_view> Words) {
  return std::find(Words.begin(), Words.end(), Word) != Words.end();
}

}  // namespace

bool TidyContains(std::string_view S, std::string_view Sub) {
  return S.find(Sub) != std::string_view::npos;
}

void TextTidy::TextTidySetColumns(bool Wide, const TTidySettings& Settings) {
  WideOperands = Wide;
  LabelWidth = setting(Settings.LabelWidth);
  InstrWidth = setting(Settings.InstrWidth);
  Indent = setting(Settings.Indent);
  InstrCol = LabelWidth;
  CommentCol = LabelWidth + InstrWidth;
  LoopDepth = CondDepth = 0;
  InBlockComment = false;
  HasCode = false;
}

void TextTidy::TidyReset() {
  OutLine.clear();
  SpaceCount = 0;
  State = 1;
  Quote = 0;
  HasCode = CommentStarted = false;
  // With LabelWidth 24 and Indent 2, an instruction two loops deep starts behind 28 characters.
  // CondDepth has no part here; it moves just the lines of the conditional keywords themselves.
  InstrCol = LoopDepth * Indent + LabelWidth;
}

std::string TextTidy::TidyMnemonic(std::string_view S) {
  // The first word is passed over as the label, so "L1 DJNZ X" gives DJNZ and " IF A" gives IF.
  size_t i = 0;
  while (i < S.size() && isLabelChar(S[i])) ++i;
  while (i < S.size() && S[i] == ' ') ++i;
  std::string word;
  while (i < S.size() && isLetter(S[i])) word.push_back(upper(S[i++]));
  return word;
}

bool TextTidy::TidyIsKeyword(std::string_view Word) const {
  return tokens_ != nullptr && tokens_->FindToken(Word, 255) != tNil;
}

void TextTidy::TidyPadTo(int Col) {
  // The comparison is signed on purpose of the depths: unmatched closing keywords can make Col
  // negative, which then pads nothing instead of turning into a huge size.
  if (static_cast<int>(OutLine.size()) < Col) OutLine.resize(static_cast<size_t>(Col), ' ');
}

void TextTidy::TidyFinishComment() {
  // HasCode is set in instruction(), so a blank line or a lone label gets no semicolon.
  if (HasCode && !CommentStarted) {
    TidyPadTo(CommentCol);
    OutLine.push_back(';');
  }
}

// The instruction-and-operands state.
void TextTidy::instruction(char Ch) {
  if (Ch != ' ' && Ch != ';') HasCode = true;
  // Within quotes blanks and semicolons are plain text, so this must come before the tests for
  // them.
  if (Quote != 0) {
    OutLine.push_back(Ch);
    if (Ch == Quote) Quote = 0;
    return;
  }
  if (Ch == ' ') {
    OutLine.push_back(' ');
    if (WideOperands) TidyPadTo(InstrCol + 8);
    State = 6;
    return;
  }
  if (Ch == '\'' || Ch == '"') {
    if (!(OutLine.size() > 2 && endsInAF(OutLine))) Quote = Ch;
  } else if (Ch == ';') {
    CommentStarted = true;
    TidyPadTo(CommentCol);
    State = 9;
  }
  OutLine.push_back(Ch);
}

void TextTidy::TidyChar(char Ch) {
  // State 1 is the line start, 2 leading blanks, 3 the first word, 4 the gap behind it, 5 the
  // instruction and operands, 6 a gap within them, and 9 the place right behind a semicolon. State
  // 6 is handled ahead of the switch because the character that ends the gap must still be
  // processed as state 5.
  if (State == 6) {
    if (Ch == ' ' || Ch == '\t') return;
    State = 5;
  }
  switch (State) {
    case 1:
      HasCode = false;
      if (Ch == ';') {
        State = 9;
      } else if (Ch == ' ') {
        State = 2;
        SpaceCount = 1;
        return;
      } else {
        State = 3;
      }
      OutLine.push_back(Ch);
      return;
    case 2:
      if (Ch == ' ') {
        ++SpaceCount;
        return;
      }
      if (Ch == ';' && SpaceCount == 8) {
        // A comment indented by 8 keeps its place.
        OutLine.append(8, ' ');
        State = 9;
        OutLine.push_back(Ch);
        return;
      }
      // At least one blank is written even if InstrCol is too small, or the instruction would
      // slide into column 1 and read as a label.
      OutLine.push_back(' ');
      TidyPadTo(InstrCol);
      if (Ch == ';') {
        State = 9;
        OutLine.push_back(Ch);
        return;
      }
      State = 5;
      instruction(Ch);
      return;
    case 3:
      if (Ch == ' ') {
        if (TidyIsKeyword(OutLine)) {
          // An instruction in column 1 stays there.
          OutLine.push_back(' ');
          State = 6;
        } else {
          OutLine.push_back(' ');
          TidyPadTo(InstrCol);
          State = 4;
        }
        return;
      }
      if (Ch == ':') {
        OutLine.push_back(':');
        TidyPadTo(InstrCol);
        State = 4;
        return;
      }
      OutLine.push_back(Ch);
      return;
    case 4:
      if (Ch == ' ') return;
      State = 5;
      instruction(Ch);
      return;
    case 5:
      instruction(Ch);
      return;
    case 9:
      // A comment that starts in column 1 is copied as it stands. Elsewhere extra semicolons are
      // dropped and one blank is ensured, so " NOP ;;x" ends in "; x".
      if (OutLine == ";") {
        State = 8;
      } else if (Ch == ';') {
        return;
      } else if (Ch == ' ') {
        State = 8;
      } else {
        OutLine.push_back(' ');
        State = 8;
      }
      OutLine.push_back(Ch);
      return;
    default:  // 7 and 8: the rest of a comment
      State = 7;
      OutLine.push_back(Ch);
      return;
  }
}

std::string TextTidy::TextTidyLine(std::string_view S) {
  TidyReset();
  if (opensBlockComment(S)) InBlockComment = true;
  // The close is tested after the open, so a comment that opens and closes on one line leaves the
  // flag clear and the line is laid out normally.
  if (TidyContains(S, "*/") || TidyContains(S, "*)")) InBlockComment = false;
  if (InBlockComment) return std::string(S);

  const std::string m = TidyMnemonic(S);
  if (m == "STRUCT" || m == "SEND") InstrCol = 8;
  // The depth drops before the column is chosen, so these line up with their IF. With Indent 2 an
  // outer IF stands at 8 and a nested one at 10; the outer ELSE goes back to 8, and the depth is
  // raised again below.
  if (isOneOf(m, {"ELSE", "ELIF", "ELSEIF", "ENDIF"})) --CondDepth;
  if (isOneOf(m, {"IF", "ELSE", "ELIF", "ELSEIF", "ENDIF"})) InstrCol = CondDepth * Indent + 8;
  if (isOneOf(m, {"SWITCH", "CASE", "DEFAULT", "ENDCASE", "ENDSWITCH"}))
    InstrCol = CondDepth * Indent + 8;

  for (char c : S) TidyChar(c);
  TidyFinishComment();

  // Depth changes from here on count from the next line. With the default widths LOOP stays at 24,
  // its body moves to 26, and LEND is still placed at 26.
  if (isOneOf(m, {"MACRO", "LOOP", "REPEAT", "WHILE"})) ++LoopDepth;
  if (isOneOf(m, {"MEND", "LEND", "UNTIL", "WEND"})) --LoopDepth;
  if (isOneOf(m, {"IF", "ELSE", "ELIF", "ELSEIF"})) ++CondDepth;
  if (isOneOf(m, {"SWITCH", "CASE"})) ++CondDepth;
  if (isOneOf(m, {"ENDCASE", "ENDSWITCH"})) --CondDepth;
  return OutLine;
}

}  // namespace tarn
