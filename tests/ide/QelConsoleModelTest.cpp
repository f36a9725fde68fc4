/*
 * Bytes and key events are fed to a small QelConsoleModel, and the resulting rows, caret, colours
 * and sent codes are checked. Written bytes go through WriteChar, where the style and the escape
 * setting decide whether they become text, caret moves or parts of a sequence. Keys go to OnKey
 * when it is set; without it they are echoed into the same grid, and finished lines reach
 * OnCommand. In VT52 hold mode, output that may not scroll yet waits in a queue until a release
 * lets it through. A change of style can reset the grid size, so the style has to be chosen before
 * the size.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ide/QelConsoleModel.h"

namespace tarn {
namespace {

// A console of 10 x 4 cells in a style, recording the keys it sends.
struct Console {
  QelConsoleModel m;
  std::u16string keys;
  // The OnKey callback captures this, so a Console must stay where it was built: a copy would
  // still append to the keys of the first one. With recordKeys false no owner is set and the model
  // handles its own keys.
  explicit Console(TStyle style, bool escapes = false, bool recordKeys = true) {
    m.setStyle(style);
    m.bSupportEscapes = escapes;
    m.setcWidth(10);
    m.setcHeight(4);
    if (recordKeys) m.OnKey = [this](char16_t k) { keys += k; };
  }
  // Empty rows at the bottom are dropped, so a blank screen compares equal to {}, while empty rows
  // above text stay and show its position.
  std::vector<std::string> rows() const {
    std::vector<std::string> r;
    for (int y = 0; y < m.cHeight(); ++y) r.push_back(m.ReadScreenLine(y));
    while (!r.empty() && r.back().empty()) r.pop_back();
    return r;
  }
  void write(const std::string& bytes) {
    // Going through unsigned char keeps 0xFF at 255; a signed char would widen to 0xFFFF as a
    // char16_t.
    for (unsigned char c : bytes) m.WriteChar(c);
  }
};

// The caret is checked as well as the rows, because many codes move it without changing any text.
struct WriteCase {
  const char* name;
  TStyle style;
  bool escapes;
  std::string bytes;
  std::vector<std::string> rows;
  int caretX, caretY;
};

class ConsoleWrites : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ConsoleWrites, GiveRowsAndCaret) {
  const WriteCase& c = GetParam();
  Console con(c.style, c.escapes);
  con.write(c.bytes);
  EXPECT_EQ(con.rows(), c.rows);
  EXPECT_EQ(con.m.CaretX(), c.caretX);
  EXPECT_EQ(con.m.CaretY(), c.caretY);
}

// Some strings are split after \x1b because a hex escape swallows every hex digit that follows:
// "\x1bD" would be the single value 0x1BD. Goto bytes carry an offset of 0x20, row first: in
// KayproGotoXY 0x22 is row 2 and 0x23 is column 3, so X lands there and the caret ends at 4,2. In
// KayproGotoClampedThenWrapScrolls both 0x7f bytes clamp to the last cell, 9,3; writing X there
// wraps and scrolls, which leaves X on row 2 and the caret at 0,3.
const WriteCase kWriteCases[] = {
    // Simple control codes.
    {"BackspaceBlanks", sNormal, false, "AB\x08", {"A"}, 1, 0},
    {"CrLf", sNormal, false, "ABC\r\nD", {"ABC", "D"}, 1, 1},
    {"LineFeedKeepsColumn", sNormal, false, "AB\nC", {"AB", "  C"}, 3, 1},
    {"InsertBlankAtCaret", sNormal, false, "ABC\x03\x03\x05", {"A BC"}, 1, 0},
    {"DeleteAtCaret", sNormal, false, "ABC\x03\x03\x0f", {"AC"}, 1, 0},
    {"DeleteAtLastColumnKeepsRow", sNormal, false, "0123456789\x03\x0f", {"0123456789"}, 9, 0},
    {"EndOfText", sNormal, false, "AB\r\x17", {"AB"}, 2, 0},
    {"EndOfFullRowStaysOnGrid", sNormal, false, "0123456789\x01\x17", {"0123456789"}, 9, 0},
    {"EscapeClearsLine",
     sNormal,
     false,
     "ABC\x1b"
     "D",
     {"D"},
     1,
     0},
    {"FormFeedClearsAndHomes", sNormal, false, "AB\r\nCD\x0c", {}, 0, 0},
    {"WrapsAtRightEdge", sNormal, false, "0123456789AB", {"0123456789", "AB"}, 2, 1},
    {"LeftFromColumnZeroGoesUp", sNormal, false, "\r\n\x03X", {"         X"}, 0, 1},
    {"UpOnRowZeroScrollsDown", sNormal, false, "A\x01", {"", "A"}, 1, 0},
    {"ScrollsAtBottom", sNormal, false, "a\r\nb\r\nc\r\nd\r\ne", {"b", "c", "d", "e"}, 1, 3},
    {"ControlCodesIgnored",
     sNormal,
     false,
     "A\x07\x09\x1f\xff"
     "B",
     {"AB"},
     2,
     0},
    // The Kaypro set.
    {"KayproGotoXY", sNormal, true, "\x1b=\x22\x23X", {"", "", "   X"}, 4, 2},
    {"KayproGotoClampedThenWrapScrolls",
     sNormal,
     true,
     "\x1b=\x7f\x7fX",
     {"", "", "         X"},
     0,
     3},
    {"KayproInsertLine",
     sNormal,
     true,
     "A\r\nB\x0b\x1b"
     "E",
     {"", "A", "B"},
     1,
     0},
    {"KayproDeleteLine", sNormal, true, "A\r\nB\x0b\x1bR", {"B"}, 1, 0},
    {"KayproClearToEnd", sNormal, true, "ABCD\x07\x07\x18", {"AB"}, 2, 0},
    {"KayproWritesControls", sNormal, true, "\x01\x02", {"\x01\x02"}, 2, 0},
    {"KayproUnknownEscapeEnds", sNormal, true, "\x1bQX", {"X"}, 1, 0},
    {"KayproRightAndUp", sNormal, true, "\r\n\x0c\x0c\x0bZ", {"  Z"}, 3, 0},
    {"KayproClear", sNormal, true, "AB\x1a", {}, 0, 0},
    // ADM-3A.
    {"Adm3aGotoXY", sADM3A, false, "\x1b=\x21\x22Q", {"", "  Q"}, 3, 1},
    {"Adm3aHome",
     sADM3A,
     false,
     "AB\x1e"
     "C",
     {"CB"},
     1,
     0},
    {"Adm3aClear", sADM3A, false, "AB\x1a", {}, 0, 0},
    {"Adm3aOtherEscapeEnds", sADM3A, false, "\x1bXY", {"Y"}, 1, 0},
    {"Adm3aIgnoresControls",
     sADM3A,
     false,
     "A\x01\x05\x1f"
     "B",
     {"AB"},
     2,
     0},
    // VT52.
    {"Vt52Y", sVT52, false, "\x1bY\x22\x24Z", {"", "", "    Z"}, 5, 2},
    {"Vt52Left",
     sVT52,
     false,
     "AB\x1b"
     "D\x1b"
     "DC",
     {"CB"},
     1,
     0},
    {"Vt52Tab", sVT52, false, "A\tX", {"A   X"}, 5, 0},
    {"Vt52TabStaysOnGrid", sVT52, false, "012345678\t", {"012345678"}, 9, 0},
    {"Vt52BackspaceAtColumnZero", sVT52, false, "\x08", {}, 0, 0},
    {"Vt52UpScrollsDown",
     sVT52,
     false,
     "A\x1b"
     "A",
     {"", "A"},
     1,
     0},
    {"Vt52ReverseIndex", sVT52, false, "A\x1bI", {"", "A"}, 1, 0},
    {"Vt52Home", sVT52, false, "AB\r\nC\x1bHZ", {"ZB", "C"}, 1, 0},
    {"Vt52FormFeedToRow23OnTheGrid", sVT52, false, "AB\x0c", {}, 0, 3},
    {"Vt52ConsumedEscapes",
     sVT52,
     false,
     "\x1bJ\x1bK\x1b=\x1b>\x1b"
     "F\x1bGA",
     {"A"},
     1,
     0},
    {"Vt52Scrolls", sVT52, false, "a\r\nb\r\nc\r\nd\r\ne", {"b", "c", "d", "e"}, 1, 3},
    // VT100 writes nothing.
    {"Vt100WritesNothing", sVT100, false, "ABC\r\n", {}, 0, 0},
};

// The case names become test names, so they have to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Styles, ConsoleWrites, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Console, KayproEscapesSelectColoursAndCaret) {
  Console con(sNormal, true);
  con.m.setclHighlightBackground(0x112233);
  con.m.setclHighlightForeground(0x445566);
  // X is written after both B sequences and takes both highlight colours; Y follows both C
  // sequences and is back to the default pair.
  con.write(
      "\x1b"
      "B0\x1b"
      "B1X\x1b"
      "C0\x1b"
      "C1Y");
  EXPECT_EQ(con.m.cell(0, 0).Attr, MakeAttr(0x445566, 0x112233));
  EXPECT_EQ(con.m.cell(1, 0).Attr, MakeAttr(clBlack, clBtnFace));
  con.write(
      "\x1b"
      "C4");
  EXPECT_FALSE(con.m.bCursorVisible());
  con.write(
      "\x1b"
      "B4");
  EXPECT_TRUE(con.m.bCursorVisible());
  // An unknown digit after ESC B is swallowed with the sequence, so only Z shows.
  con.write(
      "\x1b"
      "B9Z");
  EXPECT_EQ(con.m.ReadScreenLine(0), "XYZ");
}

TEST(Console, Vt52IdentifiesItself) {
  Console con(sVT52);
  con.write("\x1bZ");
  EXPECT_EQ(con.keys, u"\x1b/K");
  // Without an owner the answer is written back: ESC / is a sequence, K shows.
  Console echo(sVT52, false, false);
  echo.write("\x1bZ");
  EXPECT_EQ(echo.rows(), std::vector<std::string>{"K"});
}

TEST(Console, Vt52HoldScreenReleasesOneLineAtATime) {
  Console con(sVT52);
  // ESC [ turns hold on. Three line feeds reach the last row; the fourth would scroll row "1"
  // away, so output stops there, 0x13 (XOFF) is sent and the rest is queued.
  con.write("\x1b[1\r\n2\r\n3\r\n4\r\n5\r\n6");
  EXPECT_EQ(con.rows(), (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(con.keys, u"\x13");
  EXPECT_EQ(con.m.VT52HoldCount(), 0);

  // One release allows one scroll. The queue runs on through "5" and stops at the next line feed,
  // which sends a second XOFF.
  con.m.ReleaseHold();
  EXPECT_EQ(con.rows(), (std::vector<std::string>{"2", "3", "4", "5"}));
  EXPECT_EQ(con.keys, u"\x13\x13");

  con.m.ReleaseHold();
  EXPECT_EQ(con.rows(), (std::vector<std::string>{"3", "4", "5", "6"}));
  EXPECT_EQ(con.keys, u"\x13\x13\x11");  // ran empty: XON
  EXPECT_EQ(con.m.queuedCount(), 0);

  // Hold off: the screen scrolls freely again.
  con.write("\x1b\\\r\n7\r\n8");
  EXPECT_EQ(con.rows(), (std::vector<std::string>{"5", "6", "7", "8"}));
}

TEST(Console, Vt52ScrollLockKeyReleasesAndFullRingDrops) {
  Console con(sVT52);
  // Three line feeds take the caret to row 3 and the fourth is held, so the text written next
  // cannot reach the screen.
  con.write("\x1b[\r\n\r\n\r\n\r\n");
  ASSERT_EQ(con.m.VT52HoldCount(), 0);
  con.write(std::string(400, 'x'));
  // The queue holds at most 255 characters; what comes after that is lost, not shown.
  EXPECT_EQ(con.m.queuedCount(), 255);
  // Scroll Lock acts as a release. Wrapping at the right edge scrolls without being held, so a
  // single release is enough for the x's to reach row 0.
  con.m.KeyEvent(WidgetKey::ScrollLock, 0, false);
  EXPECT_EQ(con.m.VT52HoldCount(), 1);
  EXPECT_EQ(con.m.ReadScreenLine(0), "xxxxxxxxxx");
  // Choosing the style again leaves hold alone; choosing it anew clears it.
  con.write("\x1b[");
  con.m.setStyle(sADM3A);
  con.m.setStyle(sVT52);
  // A count of -1 means hold is off, whereas 0 means it is on with no scroll left.
  EXPECT_EQ(con.m.VT52HoldCount(), -1);
  EXPECT_EQ(con.m.cWidth(), 80);
  EXPECT_EQ(con.m.cHeight(), 24);
}

TEST(Console, WriteStringClipsAndWraps) {
  Console con(sNormal);
  const TAttr red = MakeAttr(0xFF0000, 0xFFFFFF);
  // The first two characters fall left of column 0 and are cut, so "cd" starts the row.
  con.m.WriteString(-2, 0, u"abcd", red);
  // Column 13 on a grid 10 wide carries over to column 3 of row 1.
  con.m.WriteString(13, 0, u"xy", red);
  // Two characters fit on row 2 and ten on row 3. "CDEF" is dropped, since WriteString does not
  // scroll the grid.
  con.m.WriteString(8, 2, u"0123456789ABCDEF", red);
  con.m.WriteString(0, 4, u"outside", red);
  con.m.WriteString(-5, 0, u"abc", red);
  EXPECT_EQ(con.rows(), (std::vector<std::string>{"cd", "   xy", "        01", "23456789AB"}));
  EXPECT_EQ(con.m.cell(0, 0).Attr, red);
  // WriteString places text by its own coordinates and leaves the caret where it was.
  EXPECT_EQ(con.m.CaretX(), 0);
  EXPECT_EQ(con.m.CaretY(), 0);
}

TEST(Console, OperationsOutsideTheGridAreIgnoredOrClamped) {
  Console con(sNormal);
  con.write("ABC");
  con.m.ClearLine(7);
  con.m.ClearToEndOfLine(0, -1);
  con.m.InsertLine(4);
  con.m.DeleteLine(-1);
  // The corners are clamped to the grid before use, so only the blank last row is touched and
  // "ABC" survives.
  con.m.ScrollRegion(-5, 99, 99, 99);  // row 3, whole row shifts left
  EXPECT_EQ(con.m.ReadScreenLine(0), "ABC");
  con.m.GotoXY(-3, 50);
  EXPECT_EQ(con.m.CaretX(), 0);
  EXPECT_EQ(con.m.CaretY(), 3);
  con.m.setCaretX(42);
  EXPECT_EQ(con.m.CaretX(), 9);
  EXPECT_EQ(con.m.ReadScreenLine(-1), "");
  EXPECT_EQ(con.m.ReadScreenLine(4), "");
  // A smaller grid keeps the caret on it.
  con.m.setcWidth(5);
  con.m.setcHeight(2);
  EXPECT_EQ(con.m.CaretX(), 4);
  EXPECT_EQ(con.m.CaretY(), 1);
}

TEST(Console, LocalEchoPassesFinishedLines) {
  Console con(sNormal, false, false);
  std::vector<std::string> commands;
  // The command is read back from the screen row, not collected from the keys, which is why text
  // put there by write() is passed too further down.
  con.m.OnCommand = [&](const std::string& c) { commands.push_back(c); };
  for (char c : std::string("DIR\r"))
    con.m.KeyEvent(c == '\r' ? WidgetKey::Enter : WidgetKey::Other, c, true);
  EXPECT_EQ(commands, std::vector<std::string>{"DIR"});
  EXPECT_EQ(con.m.CaretY(), 1);
  // On the last row the grid scrolls and the line that moved up is passed.
  con.m.GotoXY(0, 3);
  con.write("TYPE");
  // Enter on row 3 scrolls the grid, so the finished line has to be picked up from row 2.
  con.m.LocalKeyPress(13);
  EXPECT_EQ(commands.back(), "TYPE");
  EXPECT_EQ(con.m.ReadScreenLine(2), "TYPE");
  EXPECT_EQ(con.m.ReadScreenLine(3), "");
  // Arrow keys echo as their codes, which move the caret.
  con.m.KeyEvent(WidgetKey::Up, 0, false);
  EXPECT_EQ(con.m.CaretY(), 2);
}

// An empty codes string means the key sends nothing in that style.
struct KeyCase {
  TStyle style;
  WidgetKey key;
  char16_t text;
  bool hasText;
  std::u16string codes;
};

// Named keys are looked up before their text: Delete arrives with the character 0x7f, yet sends
// 0x0f or 0x08. Function keys count up from 0x80, so F12 gives 0x80 + 11 = 0x8b.
TEST(Console, KeysMapByStyle) {
  const KeyCase cases[] = {
      {sNormal, WidgetKey::Backspace, 8, true, u"\x08"},
      {sADM3A, WidgetKey::Backspace, 8, true, u"\x08"},
      {sVT52, WidgetKey::Backspace, 8, true, u"\x08"},
      {sVT100, WidgetKey::Backspace, 8, true, u"\x08"},
      {sNormal, WidgetKey::PageUp, 0, false, u"\x05"},
      {sNormal, WidgetKey::PageDown, 0, false, u"\x06"},
      {sNormal, WidgetKey::End, 0, false, u"\x17"},
      {sNormal, WidgetKey::Home, 0, false, u"\x16"},
      {sNormal, WidgetKey::Left, 0, false, u"\x03"},
      {sNormal, WidgetKey::Up, 0, false, u"\x01"},
      {sNormal, WidgetKey::Right, 0, false, u"\x04"},
      {sNormal, WidgetKey::Down, 0, false, u"\x02"},
      {sNormal, WidgetKey::Insert, 0, false, u"\x0e"},
      {sNormal, WidgetKey::Delete, 0x7f, true, u"\x0f"},
      {sADM3A, WidgetKey::Home, 0, false, u"\x1e"},
      {sADM3A, WidgetKey::Delete, 0x7f, true, u"\x08"},
      {sADM3A, WidgetKey::Up, 0, false, u""},
      {sVT52, WidgetKey::Home, 0, false, u"\x1bH"},
      {sVT52, WidgetKey::Left, 0, false,
       u"\x1b"
       "D"},
      {sVT52, WidgetKey::Up, 0, false,
       u"\x1b"
       "A"},
      {sVT52, WidgetKey::Right, 0, false,
       u"\x1b"
       "C"},
      {sVT52, WidgetKey::Down, 0, false,
       u"\x1b"
       "B"},
      {sVT52, WidgetKey::Delete, 0x7f, true, u"\x08"},
      {sVT52, WidgetKey::PageUp, 0, false, u""},
      {sNormal, WidgetKey::F1, 0, false, u"\x80"},
      {sVT100, WidgetKey::F12, 0, false, u"\x8b"},
      {sVT52, WidgetKey::Enter, 13, true, u"\r"},
      {sNormal, WidgetKey::Other, u'q', true, u"q"},
      {sVT100, WidgetKey::Other, u'q', true, u"q"},
  };
  for (const KeyCase& c : cases) {
    // A new console for each case keeps the recorded codes of one key out of the next.
    Console con(c.style);
    con.m.KeyEvent(c.key, c.text, c.hasText);
    EXPECT_EQ(con.keys, c.codes) << "style " << c.style << " key " << static_cast<int>(c.key);
  }
}

TEST(Console, RandomStreamsKeepTheCaretOnTheGrid) {
  // The fixed seed makes a failing stream repeatable.
  std::mt19937 rng(1234);
  for (int style = sNormal; style <= sVT100; ++style)
    for (bool escapes : {false, true}) {
      // Styles with an odd number get no OnKey, so their keys and answers are fed back into the
      // grid and are tested as input too.
      Console con(static_cast<TStyle>(style), escapes, style % 2 == 0);
      for (int i = 0; i < 200000; ++i) {
        const unsigned r = rng();
        // The low twelve bits pick the action: about 1 in 4096 steps releases a hold and as many
        // press a key, some 49 of each per stream. The others write one byte.
        if ((r & 0xFFF) == 0)
          con.m.ReleaseHold();
        else if ((r & 0xFFF) == 1)
          con.m.KeyEvent(static_cast<WidgetKey>((r >> 12) % 26), static_cast<char16_t>(r >> 20),
                         true);
        else
          con.m.WriteChar(static_cast<char16_t>((r >> 8) & 0xFF));
        ASSERT_GE(con.m.CaretX(), 0);
        ASSERT_LT(con.m.CaretX(), con.m.cWidth());
        ASSERT_GE(con.m.CaretY(), 0);
        ASSERT_LT(con.m.CaretY(), con.m.cHeight());
      }
    }
}

TEST(Console, FontSearchStopsAfterTenMisses) {
  std::vector<int> tried;
  // Fits at 3..5 and again at 17: the gap of eleven ends the search first.
  const int best = SearchFontSize([&](int s) {
    tried.push_back(s);
    return (s >= 3 && s <= 5) || s == 17;
  });
  EXPECT_EQ(best, 5);
  EXPECT_EQ(tried.back(), 15);
  EXPECT_EQ(SearchFontSize([](int) { return false; }), 0);
  // A single miss at 10 is stepped over, and the search goes on to its upper end, 127.
  EXPECT_EQ(SearchFontSize([](int s) { return s != 10; }), 127);
}

}  // namespace
}  // namespace tarn
