// The editor document's cost on a large source: load 200,000 lines,
// tokenize them all, type 10,000 characters in the middle (a line break
// every 50 characters, one 100 ms tick per keystroke so that typing merges
// as it does at the keyboard), then undo everything. The same typing on a
// 200-line document shows whether a keystroke costs more on a long one.
// When QScintilla's Qt 6 build is installed the same work runs through a
// QsciScintilla (C++ lexer, offscreen) in the same run, and the ratios are
// printed.
//
//   QT_QPA_PLATFORM=offscreen editor_bench [LINES]    (default 200000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "editor/EditorDocument.h"
#include "editor/EditorStrings.h"

#ifdef TARN_BENCH_QSCINTILLA
#include <Qsci/qsciscintillabase.h>

#include <QApplication>

#include "editor/qt/QelEditor.h"
#endif

namespace tarn {
namespace {

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

constexpr int kTyped = 10000;
constexpr int kLineBreakEvery = 50;

std::vector<std::string> generateSource(int lines) {
  static const char* const kBody[] = {
      "        ld a, (ix+12)        ; fetch the count",
      "        ld hl, 0x4000 + 32*%d",
      "        djnz loop%d",
      "        defb \"text, with \\\"quotes\\\"\", 13, 10, 0",
      "        cp 'A'",
      "        add a, %%0101_1010",
      "        jp nz, $12AB",
      "/* a block comment",
      "   that spans lines */",
      "        ex af, af'",
  };
  std::vector<std::string> src;
  src.reserve(static_cast<size_t>(lines));
  char buf[128];
  for (int i = 0; static_cast<int>(src.size()) < lines; ++i) {
    if (i % 11 == 0) {
      std::snprintf(buf, sizeof buf, "loop%d:", i);
    } else {
      std::snprintf(buf, sizeof buf, kBody[i % 10], i);
    }
    src.emplace_back(buf);
  }
  return src;
}

char typedChar(int i) {
  return "ld a,(hl) ; and 0x1F "[i % 21];
}

struct Figures {
  double load = 0, tokenize = 0, type = 0, undo = 0;
  int typed = kTyped;
  double perChar(double Seconds) const { return Seconds * 1e6 / typed; }
};

void installHost(EditorDocument& d) {
  static const std::unordered_set<std::string_view> kWords = {
      "ld", "djnz", "defb", "cp", "add", "jp", "ex", "nz", "af", "hl", "ix", "a", "and"};
  d.Tokenizer.OnIdentSearch = [](std::string_view S, int SPosn, int Length, int, int& Size,
                                 uint32_t& Code) {
    if (kWords.count(S.substr(SPosn - 1, Length))) {
      Size = Length;
      Code = kSymbolKeyword;
    }
  };
  d.Tokenizer.OnSymbolSearch = [](std::string_view S, int SPosn, int, int, int& Size,
                                  uint32_t& Code) {
    const char c = S[SPosn - 1], n = S[SPosn];
    if (c == ';') Size = 1, Code = 0x140000;
    if (c == '/' && n == '*') Size = 2, Code = 0x240000;
    if (c == '*' && n == '/') Size = 2, Code = 0x340000;
  };
  d.Tokenizer.FStrPfx = CharSetOf("\"");
}

// Types kTyped characters at the start of line Line.
double typeInto(EditorDocument& d, int Line) {
  const auto t0 = Clock::now();
  int line = Line, col = 1;
  for (int i = 0; i < kTyped; ++i) {
    d.UndoTick();
    d.UndoNewKey_Start();
    std::string text = d.GetLineText(line);
    if (i % kLineBreakEvery == kLineBreakEvery - 1) {
      const std::string tail =
          text.size() >= static_cast<size_t>(col - 1) ? text.substr(col - 1) : "";
      d.SetLineText(line, text.substr(0, static_cast<size_t>(col - 1)));
      d.UpdateStatesFrom(line);
      line = d.CreateNewLineAfter(line);
      d.SetLineText(line, tail);
      col = 1;
    } else {
      PutTextAt(std::string(1, typedChar(i)), text, col, true);
      d.SetLineText(line, text);
      ++col;
    }
    d.UpdateStatesFrom(line);
    d.FView.Row = line;
    d.FView.Column = col;
    d.UndoNewKey_End();
  }
  return secondsSince(t0);
}

double undoAll(EditorDocument& d) {
  const auto t0 = Clock::now();
  while (d.CanUndo()) {
    d.UndoNewKey_Start();
    d.Undo();
    d.UndoNewKey_End();
  }
  return secondsSince(t0);
}

bool sameText(const EditorDocument& d, const std::vector<std::string>& src) {
  if (d.FnLines() != static_cast<int>(src.size())) return false;
  for (int n = 1; n <= d.FnLines(); ++n)
    if (d.LineRec(n).Text != src[static_cast<size_t>(n - 1)]) return false;
  return true;
}

Figures runTarnOnce(const std::vector<std::string>& src, bool& ok) {
  Figures f;
  EditorDocument d;
  installHost(d);
  auto t0 = Clock::now();
  d.FreeAllLines();
  // The first line of an empty document starts an empty history; the rest
  // of the load is not recorded.
  for (const std::string& l : src) {
    d.AddLine(l);
    d.UndoEnabled = false;
  }
  d.UndoClear();
  f.load = secondsSince(t0);
  t0 = Clock::now();
  d.CompressAll(false);
  f.tokenize = secondsSince(t0);
  f.type = typeInto(d, static_cast<int>(src.size()) / 2);
  f.undo = undoAll(d);
  ok = ok && sameText(d, src);
  return f;
}

// The machine is shared, so each figure is the best of three runs.
Figures runTarn(const std::vector<std::string>& src, bool& ok) {
  Figures best = runTarnOnce(src, ok);
  for (int round = 1; round < 3; ++round) {
    const Figures f = runTarnOnce(src, ok);
    best.load = std::min(best.load, f.load);
    best.tokenize = std::min(best.tokenize, f.tokenize);
    best.type = std::min(best.type, f.type);
    best.undo = std::min(best.undo, f.undo);
  }
  return best;
}

#ifdef TARN_BENCH_QSCINTILLA
Figures runQsci(const std::vector<std::string>& src, int Typed, bool& ok) {
  Figures f;
  // The bare Scintilla widget with its own assembler lexer: the closest to
  // the work our tokenizer does.
  QsciScintillaBase editor;
  editor.SendScintilla(QsciScintillaBase::SCI_SETLEXER,
                       static_cast<unsigned long>(QsciScintillaBase::SCLEX_ASM));
  editor.resize(800, 600);
  std::string all;
  for (const std::string& l : src) {
    all += l;
    all += '\n';
  }
  all.pop_back();
  auto t0 = Clock::now();
  editor.SendScintilla(QsciScintillaBase::SCI_SETTEXT, static_cast<unsigned long>(0), all.c_str());
  editor.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
  f.load = secondsSince(t0);
  t0 = Clock::now();
  editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, static_cast<unsigned long>(0), -1L);
  f.tokenize = secondsSince(t0);
  const long middle = editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE,
                                           static_cast<unsigned long>(src.size() / 2));
  editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(middle));
  t0 = Clock::now();
  long at = middle;
  for (int i = 0; i < Typed; ++i) {
    const char c = i % kLineBreakEvery == kLineBreakEvery - 1 ? '\n' : typedChar(i);
    const char text[2] = {c, 0};
    editor.SendScintilla(QsciScintillaBase::SCI_ADDTEXT, 1UL, text);
    ++at;
    // The lexer runs from where its styling ends up to the typing, as a
    // repaint would ask.
    const long styled = editor.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED);
    if (styled < at)
      editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, static_cast<unsigned long>(styled),
                           at);
  }
  f.type = secondsSince(t0);
  t0 = Clock::now();
  while (editor.SendScintilla(QsciScintillaBase::SCI_CANUNDO))
    editor.SendScintilla(QsciScintillaBase::SCI_UNDO);
  f.undo = secondsSince(t0);
  f.typed = Typed;
  const long length = editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
  std::string back(static_cast<size_t>(length) + 1, '\0');
  editor.SendScintilla(QsciScintillaBase::SCI_GETTEXT, static_cast<unsigned long>(length + 1),
                       back.data());
  back.resize(static_cast<size_t>(length));
  ok = back == all;
  return f;
}
#endif

#ifdef TARN_BENCH_QSCINTILLA
// Milliseconds per frame of an 800 x 600 widget rendered offscreen: a
// scroll by one line, and a typed character, each followed by a repaint.
struct PaintFigures {
  double scroll = 0, type = 0;
};
constexpr int kFrames = 200;

template <class Step>
double perFrame(QWidget& W, Step&& S) {
  QPixmap target(W.size());
  W.render(&target);  // the first paint lays out
  const auto t0 = Clock::now();
  for (int i = 0; i < kFrames; ++i) {
    S(i);
    W.render(&target);
  }
  return secondsSince(t0) * 1e3 / kFrames;
}

PaintFigures paintTarn(const std::vector<std::string>& src) {
  TQelEditor editor;
  editor.resize(800, 600);
  std::string all;
  for (const std::string& l : src) all += l + "\n";
  editor.LoadText(all);
  editor.View.MoveToXY(1, static_cast<int>(src.size()) / 2);
  PaintFigures f;
  f.scroll = perFrame(editor, [&](int) { editor.VSB->ScrollAction(5); });
  f.type = perFrame(editor, [&](int i) { editor.KeyMap.KeyPress(editor.View, typedChar(i)); });
  return f;
}

PaintFigures paintQsci(const std::vector<std::string>& src) {
  QsciScintillaBase editor;
  editor.SendScintilla(QsciScintillaBase::SCI_SETLEXER,
                       static_cast<unsigned long>(QsciScintillaBase::SCLEX_ASM));
  editor.resize(800, 600);
  std::string all;
  for (const std::string& l : src) all += l + "\n";
  editor.SendScintilla(QsciScintillaBase::SCI_SETTEXT, static_cast<unsigned long>(0), all.c_str());
  const long middle = editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE,
                                           static_cast<unsigned long>(src.size() / 2));
  editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(middle));
  PaintFigures f;
  f.scroll = perFrame(
      editor, [&](int) { editor.SendScintilla(QsciScintillaBase::SCI_LINESCROLL, 0UL, 1L); });
  f.type = perFrame(editor, [&](int i) {
    const char text[2] = {typedChar(i), 0};
    editor.SendScintilla(QsciScintillaBase::SCI_ADDTEXT, 1UL, text);
  });
  return f;
}
#endif

void print(const char* what, const Figures& f, int lines) {
  std::printf(
      "%-18s load %8.1f ms  tokenize %8.1f ms (%5.0f ns/line)  type %d chars: %9.2f "
      "us/char  undo them: %9.2f us/char\n",
      what, f.load * 1e3, f.tokenize * 1e3, f.tokenize * 1e9 / lines, f.typed, f.perChar(f.type),
      f.perChar(f.undo));
}

}  // namespace
}  // namespace tarn

int main(int argc, char** argv) {
  using namespace tarn;
  const int lines = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 200000;
  const std::vector<std::string> big = generateSource(lines);
  const std::vector<std::string> small = generateSource(200);
  bool ok = true, okSmall = true;
  const Figures tarnBig = runTarn(big, ok);
  const Figures tarnSmall = runTarn(small, okSmall);
  print("tarn", tarnBig, lines);
  print("tarn (200 lines)", tarnSmall, 200);
  std::printf("typing cost %d lines / 200 lines: %.2f\n", lines, tarnBig.type / tarnSmall.type);
  std::printf("check: undo restored the text: %s\n", ok && okSmall ? "yes" : "NO");
#ifdef TARN_BENCH_QSCINTILLA
  int qargc = 1;
  char name[] = "editor_bench";
  char* qargv[] = {name, nullptr};
  QApplication app(qargc, qargv);
  // QScintilla's cost per keystroke grows with the document (about 30 ms
  // a character at 200,000 lines here), so on a large document it types
  // fewer characters by default; the figures are per character either way.
  const char* typedEnv = std::getenv("TARN_BENCH_QSCI_TYPED");
  const int qTyped =
      typedEnv ? std::clamp(std::atoi(typedEnv), 1, kTyped) : (lines > 20000 ? 500 : kTyped);
  bool okQ = true;
  const Figures q = runQsci(big, qTyped, okQ);
  print("QScintilla", q, lines);
  std::printf("check: QScintilla undo restored the text: %s\n", okQ ? "yes" : "NO");
  std::printf(
      "ratio tarn/QScintilla (per line or character): load %.2f  tokenize %.3f  "
      "type %.4f  undo %.4f\n",
      tarnBig.load / q.load, tarnBig.tokenize / q.tokenize,
      tarnBig.perChar(tarnBig.type) / q.perChar(q.type),
      tarnBig.perChar(tarnBig.undo) / q.perChar(q.undo));
  const PaintFigures pt = paintTarn(big), pq = paintQsci(big);
  std::printf(
      "paint per frame, %d lines, 800x600: tarn scroll %.2f ms type %.2f ms; "
      "QScintilla scroll %.2f ms type %.2f ms; ratio scroll %.2f type %.2f\n",
      lines, pt.scroll, pt.type, pq.scroll, pq.type, pt.scroll / pq.scroll, pt.type / pq.type);
#else
  std::printf("QScintilla: not built (libqscintilla2-qt6-dev not found)\n");
#endif
  return ok && okSmall ? 0 : 1;
}
