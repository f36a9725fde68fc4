// The key map: its grammar, the built-in map, the program's "keymap.dat"
// and dispatch.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "editor/KeyMap.h"

namespace tarn {
namespace {

// Added together they give the row of the key table, 0 to 7: Shift+Ctrl is 1 + 4 = 5.
constexpr int S = 1, A = 2, C = 4;  // shift-state bits

// The states come out in rising order, so callers can compare with a sorted list. A key that is
// taken without a command matches the empty name, while an unassigned key matches nothing.
std::vector<int> statesBound(const EditorKeyMap& M, int Key, const std::string& Command) {
  std::vector<int> out;
  for (int s = 0; s < 8; ++s)
    if (M.Entry(s, Key).assigned && M.Entry(s, Key).command == Command) out.push_back(s);
  return out;
}

// The first three fields stand for Shift, Alt and Ctrl: 0 is up, 1 is down and x is either. "x 0
// 1" therefore fills states 4 and 5. A single digit names the character, so "0" is key 48, while
// longer numbers are key codes up to 254. Case does not matter, and words after the command are
// ignored. A bad state, key or field count drops the line, but an unknown command still takes the
// key.
TEST(KeyMap, GrammarTable) {
  struct Case {
    const char* line;
    int key;
    const char* command;
    std::vector<int> states;
  } cases[] = {
      {"x 0 1 left wordleft", 37, "WordLeft", {4, 5}},
      {"0 x 0 F4 ToolEvent4", 115, "ToolEvent4", {0, 2}},
      {"0 0 1 0 GotoMarker0", 48, "GotoMarker0", {4}},
      {"0 0 1 65 CombineLine", 65, "CombineLine", {4}},
      {"X\tx  X  pad+\tEXPAND extra words", 107, "Expand", {0, 1, 2, 3, 4, 5, 6, 7}},
      {"1 1 1 254 Undo", 254, "Undo", {7}},
      {"2 0 1 A Undo", 65, "Undo", {}},
      {"0 0 1 255 Undo", 255, "Undo", {}},
      {"0 0 1 NOSUCHKEY Undo", 65, "Undo", {}},
      {" ;0 0 1 A Undo", 65, "Undo", {}},
      {";0 0 1 A Undo", 65, "Undo", {}},
      {"0 0 A Undo", 65, "Undo", {}},
      {"0 0 1 A", 65, "", {4}},  // no command: the key is taken
      {"0 0 1 A NotACommand", 65, "", {4}},
  };
  for (const auto& c : cases) {
    EditorKeyMap m;
    m.SetKeyMapping({c.line});
    EXPECT_EQ(statesBound(m, c.key, c.command), c.states) << c.line;
    // The whole table of 8 by 256 entries is counted, so a line that also bound some other key, or
    // a rejected line that bound anything, is noticed.
    int assigned = 0;
    for (int s = 0; s < 8; ++s)
      for (int k = 0; k < 256; ++k) assigned += m.Entry(s, k).assigned;
    EXPECT_EQ(assigned, static_cast<int>(c.states.size())) << c.line;
  }
}

// Names are looked up without regard to case, and 0 is the answer for an unknown or empty name.
// The numbers are Windows virtual key codes: F24 is 111 + 24 = 135 and PAD7 is 96 + 7 = 103.
TEST(KeyMap, KeyNames) {
  EditorKeyMap m;
  struct Case {
    const char* name;
    int code;
  } cases[] = {{"bksp", 8},        {"RET", 13},   {"Pagedn", 34}, {"z", 90},
               {"9", 57},          {"PAD7", 103}, {"pad/", 111},  {"F24", 135},
               {"OEM_CLEAR", 254}, {"PLUS", 187}, {"F25", 0},     {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(m.LookUpKey(c.name), c.code) << c.name;
  // The exact count makes a command added or removed by accident fail here; a deliberate change
  // has to update the number.
  EXPECT_EQ(EditorCommands().size(), 156u);
}

// Of the 130 lines, 121 are bindings and the other nine are switched off by a leading semicolon.
// The table below then checks what is in effect after loading, which can differ from a single line
// when several bind the same key.
TEST(KeyMap, BuiltInLinesAndEffectiveDefaults) {
  EditorKeyMap m;
  const std::vector<std::string>& lines = EditorKeyMap::BuiltInKeyMapping();
  ASSERT_EQ(lines.size(), 130u);
  int bindings = 0;
  EditorKeyMap probe;
  for (const std::string& l : lines) {
    probe.SetKeyMapping({l});
    bindings += l[0] != ';';
    // The command is the last word of the line, taken from behind the last space. Without this
    // check a misspelt name would pass unseen, because the grammar accepts it and merely leaves
    // the key without a command.
    const std::string last = l.substr(l.rfind(' ') + 1);
    if (l[0] != ';' && last != "FindNext" && last != "FindPrev") {
      EXPECT_TRUE(probe.IsCommand(last)) << l;
    }
  }
  EXPECT_EQ(bindings, 121);
  struct Case {
    int state, key;
    const char* command;
  } cases[] = {
      {C, 'A', "CombineLine"},
      {C, 'B', "SelectModeNext"},
      {S | C, 'B', "SelectModeStandard"},
      {C, 'C', "CopyToClip"},
      {C, 37, "ToolEvent48"},
      {S | C, 39, "ToolEvent49"},
      {0, 122, "ToolEvent11"},
      {S, 122, "ToolEvent35"},
      {C, 'L', ""},
      {C, 'P', ""},
      {0, 45, "InsertFlip"},
      {S, 45, "CopyFromClip"},
      {C, 45, "CopyToClip"},
      {S | C, '5', "SetMarker5"},
      {C, '9', "GotoMarker9"},
      {S | C, 'E', "SetMarker14"},
      {C, 'D', "GotoMarker13"},
      {S, 37, "CurLeft"},
      {A, 112, "ZoomFlip"},
      {A | C, 123, "ToolEvent24"},
      {S | A, 112, "ToolEvent25"},
      {S | C, 33, "FindNextUp"},
      {C, 9, "ToolEvent48"},
      {S, 9, "BackTab"},
      {S | C, 'Z', "Redo"},
      {C, 8, "Undo"},
      {C, 38, "MoveUpToError"},
      {S | C, 'K', "CommentToggle"},
      {S | C, 'M', "SetGeneralMarker"},
      {C, 'Y', "DeleteLine"},
  };
  for (const auto& c : cases) {
    const KeyEvent& e = m.Entry(c.state, c.key);
    EXPECT_TRUE(e.assigned) << c.state << "/" << c.key;
    EXPECT_EQ(e.command, c.command) << c.state << "/" << c.key;
  }
  // An empty list means that no combination of Shift, Alt and Ctrl reaches the command on this
  // key.
  EXPECT_EQ(statesBound(m, 'F', "SetMarker15"), std::vector<int>{});  // marker 15 has no key
  for (int s = 0; s < 8; ++s) {
    EXPECT_NE(m.Entry(s, 37).command, "WordLeft");  // the word steps have no key
    EXPECT_NE(m.Entry(s, 122).command, "Debug1");
  }
  // An assigned letter would be swallowed by the map, even with an empty command, so plain typing
  // depends on this entry staying free.
  EXPECT_FALSE(m.Entry(0, 'A').assigned);  // plain letters type
}

// The lines of the program's own "keymap.dat", as the window writes it.
std::vector<std::string> programKeymapDat() {
  // The lines are read out of the C++ source as text, so the test follows that file's layout: one
  // string per line, indented by exactly four spaces. Reformatting the source can leave the result
  // empty.
  std::ifstream in(std::string(TARN_SOURCE_DIR) + "/src/ide/DefaultFiles.cpp");
  std::vector<std::string> out;
  std::string line;
  bool inFile = false;
  while (std::getline(in, line)) {
    const size_t q = line.find('"');
    // A closing brace and semicolon in the first column end the table; strings further down do not
    // count.
    if (line.find("};") == 0) break;
    if (q == std::string::npos || line.compare(0, 5, "    \"") != 0) continue;
    std::string text;
    for (size_t i = q + 1; i < line.size() && line[i] != '"'; ++i) {
      // Undoes the escapes of a C++ string: \t becomes a tab, and any other escaped character
      // stands for itself, so an escaped quote does not end the string. Escapes such as \n are not
      // translated.
      if (line[i] == '\\' && i + 1 < line.size()) {
        ++i;
        text += line[i] == 't' ? '\t' : line[i];
      } else {
        text += line[i];
      }
    }
    // A "file" line opens the next file in the table. It switches collecting on for keymap.dat and
    // off again at the file after it, and is itself never part of the result.
    if (text.compare(0, 5, "file ") == 0) {
      inFile = text == "file keymap.dat";
      continue;
    }
    if (inFile) out.push_back(text);
  }
  return out;
}

TEST(KeyMap, TheProgramsKeymapFile) {
  const std::vector<std::string> lines = programKeymapDat();
  // Guards the parser above: if the source layout changed and no lines were found, the comparison
  // would otherwise fail in a less telling way.
  ASSERT_GT(lines.size(), 100u);
  const std::string path = ::testing::TempDir() + "/keymap-test.dat";
  {
    // Binary mode keeps the written "\r\n" as it is on each platform, so the loader is tested with
    // Windows line ends.
    std::ofstream out(path, std::ios::binary);
    for (const std::string& l : lines) out << l << "\r\n";
  }
  EditorKeyMap fromFile;
  fromFile.LoadDefKeys(path);
  EditorKeyMap builtIn;
  // The same bindings as the built-in map, but INS and Shift+Ctrl+INS ask
  // the window for its insert mode.
  int differences = 0;
  for (int s = 0; s < 8; ++s) {
    for (int k = 0; k < 256; ++k) {
      const KeyEvent& a = fromFile.Entry(s, k);
      const KeyEvent& b = builtIn.Entry(s, k);
      // Both the assigned flag and the name must agree, since a key that is taken but empty acts
      // differently from a free one.
      if (a.assigned == b.assigned && a.command == b.command) continue;
      ++differences;
      EXPECT_EQ(k, 45) << s;
    }
  }
  EXPECT_EQ(differences, 2);
  EXPECT_EQ(fromFile.Entry(0, 45).command, "ToolEvent46");
  EXPECT_EQ(fromFile.Entry(S | C, 45).command, "ToolEvent47");
  std::remove(path.c_str());
}

// Loading must not clear the map before the file is known to open, or a missing file would leave
// the editor without keys.
TEST(KeyMap, MissingFileKeepsTheBuiltInMap) {
  EditorKeyMap m;
  m.LoadDefKeys(::testing::TempDir() + "/no-such-keymap.dat");
  EXPECT_EQ(m.Entry(C, 'A').command, "CombineLine");
  EXPECT_EQ(m.Entry(0, 37).command, "CurLeft");
}

// The first AddKey makes the user map from the defaults, and lookups then go to the user map
// alone. AddDefKey changes the defaults behind it, so Ctrl+W stays free until ClearKeys drops the
// user map; Ctrl+Q disappears with it.
TEST(KeyMap, UserMapHidesLaterDefaultChanges) {
  EditorKeyMap m;
  m.AddKey(kModNotPressed, kModNotPressed, kModPressed, 'Q', m.LoadMethod("Undo"));
  EXPECT_EQ(m.Entry(C, 'Q').command, "Undo");
  EXPECT_EQ(m.Entry(C, 'A').command, "CombineLine");  // a copy of the defaults
  m.AddDefKey(kModNotPressed, kModNotPressed, kModPressed, 'W', m.LoadMethod("Redo"));
  EXPECT_FALSE(m.Entry(C, 'W').assigned);
  m.ClearKeys();
  EXPECT_EQ(m.Entry(C, 'W').command, "Redo");
  EXPECT_FALSE(m.Entry(C, 'Q').assigned);
}

// Each key that changes the text is undone by itself. Joining the lines, typing x and typing the
// euro sign are three steps, so three Ctrl+Z lead from "abcx?def" back to the two lines.
TEST(Dispatch, KeysRunTheirCommandsAsOneUndoStep) {
  ViewFixture f({"abc", "def"});
  EditorKeyMap m;
  m.ProcessKey(f.v, 35, 0);  // End
  EXPECT_EQ(f.col(), 4);
  m.ProcessKey(f.v, 'A', ssCtrl);  // CombineLine
  EXPECT_EQ(f.d.lines(), (std::vector<std::string>{"abcdef"}));
  f.d.ticks(50);
  m.KeyPress(f.v, u'x');
  f.d.ticks(50);
  // Code 1 is what Ctrl+A delivers as a character. If KeyPress typed it, a shortcut would act
  // through ProcessKey and then also insert a character.
  m.KeyPress(f.v, 1);  // control characters act through the map only
  // The euro sign ends up in the text as a question mark.
  m.KeyPress(f.v, u'\u20ac');
  f.d.ticks(50);
  EXPECT_EQ(f.d.lines(), (std::vector<std::string>{"abcx?def"}));
  m.ProcessKey(f.v, 'Z', ssCtrl);
  EXPECT_EQ(f.d.lines(), (std::vector<std::string>{"abcxdef"}));
  m.ProcessKey(f.v, 'Z', ssCtrl);
  EXPECT_EQ(f.d.lines(), (std::vector<std::string>{"abcdef"}));
  m.ProcessKey(f.v, 'Z', ssCtrl);
  EXPECT_EQ(f.d.lines(), (std::vector<std::string>{"abc", "def"}));
  m.ProcessKey(f.v, 37, ssShift);  // Shift+Left selects
  EXPECT_TRUE(f.v.HasSelection());
  EXPECT_EQ(f.v.KeyShift, ssShift);
  // Codes of 256 and above would read past the end of the table, so they must be turned away
  // before the lookup.
  m.ProcessKey(f.v, 300, 0);       // beyond the table: nothing
  m.ProcessKey(f.v, 'L', ssCtrl);  // taken, does nothing
  std::vector<int> tools;
  f.v.OnToolEvent = [&](EditorView&, int E) { tools.push_back(E); };
  m.ProcessKey(f.v, 116, ssAlt);  // Alt+F5
  m.ProcessKey(f.v, 9, ssCtrl);
  EXPECT_EQ(tools, (std::vector<int>{5, 48}));
  int host = 0;
  // A binding can be any callable that takes the view, so the host can add keys for work that has
  // no command name.
  m.AddDefKey(kModNotPressed, kModNotPressed, kModPressed, 'Q', [&](EditorView&) { ++host; });
  m.ProcessKey(f.v, 'Q', ssCtrl);
  EXPECT_EQ(host, 1);
}

TEST(Dispatch, EveryCommandNameRuns) {
  // Each command runs through the map on a small document without harm.
  for (const EditorCommand& c : EditorCommands()) {
    ViewFixture f({"ld a,1 {", "  nop", "}"});
    // The clipboard holds two lines, so the paste commands really insert text and a line break.
    f.clip.SetText("x\r\ny");
    EditorKeyMap m;
    // The command is bound by name, so a name that the grammar cannot read back would leave the
    // key empty. Each command gets its own view and map, and none starts from what another left
    // behind.
    m.SetKeyMapping({"0 0 1 Q " + c.Name});
    f.at(2, 2);
    m.ProcessKey(f.v, 'Q', ssCtrl);
    ExpectConsistent(f);
  }
}

}  // namespace
}  // namespace tarn
