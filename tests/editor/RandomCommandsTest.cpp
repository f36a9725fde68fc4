// Random command sequences: after every command the view must agree with
// the document, and undoing everything must give the text back.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "editor/KeyMap.h"

namespace tarn {
namespace {

using Cmd = void (EditorView::*)();

// The entries are picked by index from the random numbers. Adding, removing or moving one changes
// what each seed does, so a seed noted from an earlier failure no longer replays it.
const Cmd kCommands[] = {
    &EditorView::CursorUp,
    &EditorView::CursorDown,
    &EditorView::CursorLeft,
    &EditorView::CursorRight,
    &EditorView::PageUp,
    &EditorView::PageDown,
    &EditorView::WordLeft,
    &EditorView::WordRight,
    &EditorView::MoveToSOL,
    &EditorView::MoveToEOL,
    &EditorView::MoveToSOF,
    &EditorView::MoveToEOF,
    &EditorView::InsertFlip,
    &EditorView::SetVariTabs,
    &EditorView::TabForward,
    &EditorView::TabBackward,
    &EditorView::SplitLine,
    &EditorView::CombineLine,
    &EditorView::DeleteLine,
    &EditorView::DupLine,
    &EditorView::Carret,
    &EditorView::Backspace,
    &EditorView::DeleteChar,
    &EditorView::DeleteBlockProc,
    &EditorView::DeleteCmd,
    &EditorView::CopyToClip,
    &EditorView::CutToClip,
    &EditorView::CopyFromClip,
    &EditorView::SelectWord,
    &EditorView::SelectLine,
    &EditorView::SelectBlock,
    &EditorView::SelectAll,
    &EditorView::SelectModeNext,
    &EditorView::Expand,
    &EditorView::ExpandAll,
    &EditorView::Collapse,
    &EditorView::SetGeneralMarker,
    &EditorView::EraseMarker,
    &EditorView::MoveDownToNextMarker,
    &EditorView::MoveUpToNextMarkerCtrl,
    &EditorView::MoveDownToNextError,
    &EditorView::MoveUpToNextAuthor,
    &EditorView::MoveDownToNextSession,
    &EditorView::MoveDownToNextTime,
    &EditorView::CommentToggle,
    &EditorView::ZoomToggle,
    &EditorView::Undo,
    &EditorView::Redo,
};

// Runs Steps random commands; false when the history did not give the text
// back (the other checks fail the test at once).
bool runSequence(unsigned Seed, int Steps, std::vector<std::string>* Log = nullptr) {
  // The C++ standard fixes the numbers this generator gives for a seed, so a seed and a step count
  // replay the same run everywhere. The search for the shortest failing run rests on that.
  std::mt19937 rng(Seed);
  // Gives 0 to N - 1, so N must be above 0. The remainder is used instead of a standard
  // distribution, whose results may differ between libraries.
  const auto pick = [&](int N) { return static_cast<int>(rng() % static_cast<unsigned>(N)); };
  const std::vector<std::string> start = {"start {",     "  ld a,1", "  ; note", "",   "loop: {",
                                          "  djnz loop", "}",        "}",        "end"};
  ViewFixture f(start, 7);
  const EditorKeyMap keys;
  // Keys the built-in map binds, and a few it does not.
  const uint16_t kKeys[] = {8,  9,  13, 33, 34, 35, 36, 37, 38, 39,  40,  45,  46,  48,  53, 65,
                            66, 67, 75, 77, 78, 86, 88, 89, 90, 107, 109, 112, 113, 189, 200};
  f.v.FScrollThresh = 2;
  const std::string alphabet = "ab {};\t1 ";
  for (int step = 0; step < Steps; ++step) {
    // The 14 values set the weights: 0 to 3 type a character, 4 to 7 each have one action, 8 to 11
    // run a command from the table and 12 to 13 send a key.
    const int what = pick(14);
    int cmdIndex = -1;
    // Shift is held in about one step of four, so that cursor moves also build selections for the
    // edits that follow.
    f.v.KeyShift = pick(4) == 0 ? ssShift : 0;
    if (what < 4) {
      f.type(
          std::string(1, alphabet[static_cast<size_t>(pick(static_cast<int>(alphabet.size())))]));
    } else if (what == 4) {
      f.at(pick(30), pick(f.d.FnLines() + 2));
    } else if (what == 5) {
      f.v.SetNestLevel(pick(3));
    } else if (what == 6) {
      std::string text;
      // Zero to eleven characters, picked one by one, so the clipboard can be empty or hold a lone
      // \r or \n as well as a full line end.
      for (int k = pick(12); k > 0; --k) text += "x{}\r\n\t "[pick(7)];
      f.clip.SetText(text);
    } else if (what == 7) {
      f.v.FindStg = std::string(1, "a{ "[pick(3)]);
      f.v.ReplaceStg = "b";
      f.v.FFindOptions.fd = pick(2) ? FindForward : FindReverse;
      f.v.FFindOptions.Visible = pick(2) != 0;
      // The cast relies on the scopes having the values 0 to 2.
      f.v.FFindOptions.fs = static_cast<TFindScope>(pick(3));
      f.run([&] {
        if (pick(2))
          f.v.FindFirst();
        else
          f.v.ReplFirst();
      });
    } else if (what >= 12) {
      // The mask keeps Shift and Ctrl and drops the rest, so Alt is never sent. ProcessKey is
      // called directly and not inside run, since the key map is what is being tested here.
      keys.ProcessKey(f.v, kKeys[pick(static_cast<int>(std::size(kKeys)))],
                      static_cast<uint8_t>(pick(8) & (ssShift | ssCtrl)));
    } else {
      cmdIndex = pick(static_cast<int>(std::size(kCommands)));
      f.run(kCommands[cmdIndex]);
    }
    // The time between steps varies from 0 to 29 ticks, so that anything depending on the pause
    // between two commands sees both short and long ones.
    f.d.ticks(pick(30));
    if (Log) {
      std::string t;
      for (const std::string& l : f.d.lines()) t += l + "|";
      Log->push_back(std::to_string(what) + "/" + std::to_string(cmdIndex) + " -> " + t);
    }
    ExpectConsistent(f);
    // After a fatal failure the view can no longer be relied on, so the run stops here and names
    // the seed and step that lead back to it.
    if (::testing::Test::HasFatalFailure()) {
      ADD_FAILURE() << "seed " << Seed << " step " << step << " action " << what << " command "
                    << cmdIndex;
      return false;
    }
  }
  // Steps undone at the end are redone first, so that redoing everything
  // comes back to this text.
  while (f.d.CanRedo()) f.run(&EditorView::Redo);
  ExpectConsistent(f);
  // This text is the far end of the history, and the last comparison below needs it. It has to be
  // taken after the redo loop, since a random Undo may have left steps open.
  const std::vector<std::string> end = f.d.lines();
  while (f.d.CanUndo()) f.run(&EditorView::Undo);
  // The comparison is stored now, because the redo loop below changes the text again.
  const bool undone = f.d.lines() == start;
  ExpectConsistent(f);
  while (f.d.CanRedo()) f.run(&EditorView::Redo);
  return undone && f.d.lines() == end;
}

TEST(RandomCommands, KeepTheViewConsistent) {
  // Stops at the first seed that fails, so that one report is not buried under those of later
  // seeds.
  for (unsigned seed = 1; seed <= 100 && !HasFailure(); ++seed) {
    if (runSequence(seed, 500)) continue;
    // The shortest run that fails, with what it did.
    int steps = 1;
    while (runSequence(seed, steps)) ++steps;
    // A run of n steps is the beginning of each longer run with the same seed, so counting up from
    // 1 ends at the first step that loses the text, at the latest at the length that failed
    // before.
    std::vector<std::string> log;
    runSequence(seed, steps, &log);
    std::string tail;
    // Takes the last six entries. The size is compared first because it is unsigned: with four
    // entries, 4 - 6 would wrap round to a huge index.
    for (size_t i = log.size() > 6 ? log.size() - 6 : 0; i < log.size(); ++i) tail += log[i] + "\n";
    ADD_FAILURE() << "seed " << seed << ": undo and redo lose the text after " << steps
                  << " steps; the last ones:\n"
                  << tail;
  }
}

}  // namespace
}  // namespace tarn
