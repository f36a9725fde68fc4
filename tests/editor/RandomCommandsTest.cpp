// Random command sequences: after every command the view must agree with
// the document, and undoing everything must give the text back.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ViewTestSupport.h"

namespace tarn {
namespace {

using Cmd = void (EditorView::*)();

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

void runSequence(unsigned Seed, int Steps) {
  std::mt19937 rng(Seed);
  const auto pick = [&](int N) { return static_cast<int>(rng() % static_cast<unsigned>(N)); };
  const std::vector<std::string> start = {"start {",     "  ld a,1", "  ; note", "",   "loop: {",
                                          "  djnz loop", "}",        "}",        "end"};
  ViewFixture f(start, 7);
  f.v.FScrollThresh = 2;
  const std::string alphabet = "ab {};\t1 ";
  for (int step = 0; step < Steps; ++step) {
    const int what = pick(12);
    int cmdIndex = -1;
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
      for (int k = pick(12); k > 0; --k) text += "x{}\r\n\t "[pick(7)];
      f.clip.SetText(text);
    } else if (what == 7) {
      f.v.FindStg = std::string(1, "a{ "[pick(3)]);
      f.v.ReplaceStg = "b";
      f.v.FFindOptions.fd = pick(2) ? FindForward : FindReverse;
      f.v.FFindOptions.Visible = pick(2) != 0;
      f.v.FFindOptions.fs = static_cast<TFindScope>(pick(3));
      f.run([&] {
        if (pick(2))
          f.v.FindFirst();
        else
          f.v.ReplFirst();
      });
    } else {
      cmdIndex = pick(static_cast<int>(std::size(kCommands)));
      f.run(kCommands[cmdIndex]);
    }
    f.d.ticks(pick(30));
    ExpectConsistent(f);
    if (::testing::Test::HasFatalFailure()) {
      ADD_FAILURE() << "seed " << Seed << " step " << step << " action " << what << " command "
                    << cmdIndex;
      return;
    }
  }
  const std::vector<std::string> end = f.d.lines();
  while (f.d.CanUndo()) f.run(&EditorView::Undo);
  EXPECT_EQ(f.d.lines(), start) << "seed " << Seed;
  ExpectConsistent(f);
  while (f.d.CanRedo()) f.run(&EditorView::Redo);
  EXPECT_EQ(f.d.lines(), end) << "seed " << Seed;
}

TEST(RandomCommands, KeepTheViewConsistent) {
  for (unsigned seed = 1; seed <= 100 && !HasFailure(); ++seed) runSequence(seed, 500);
}

}  // namespace
}  // namespace tarn
