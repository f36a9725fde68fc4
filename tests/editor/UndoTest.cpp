#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "EditorTestSupport.h"

namespace tarn {
namespace {

using Lines = std::vector<std::string>;

class Undo : public ::testing::Test {
 protected:
  Undo() { d.load({"first", "second", "third"}); }
  void typeWord(int Line, int Col, const std::string& Word, int TicksBetween) {
    for (size_t i = 0; i < Word.size(); ++i) {
      if (i > 0) d.ticks(TicksBetween);
      d.typeChar(Line, Col + static_cast<int>(i), Word[i]);
    }
  }
  TestDocument d;
};

TEST_F(Undo, TypingWithinTwoSecondsIsOneStep) {
  typeWord(1, 1, "abcde", 19);
  EXPECT_EQ(d.GetLineText(1), "abcdefirst");
  EXPECT_EQ(d.UndoStepCount(), 1);
  d.undo();
  EXPECT_EQ(d.lines(), (Lines{"first", "second", "third"}));
}

TEST_F(Undo, APauseOrAnotherLineStartsANewStep) {
  typeWord(1, 1, "ab", 19);
  d.ticks(20);
  d.typeChar(1, 3, 'c');
  EXPECT_EQ(d.UndoStepCount(), 2);
  d.typeChar(2, 1, 'x');
  EXPECT_EQ(d.UndoStepCount(), 3);
  d.undo();
  d.undo();
  EXPECT_EQ(d.lines(), (Lines{"abfirst", "second", "third"}));
}

TEST_F(Undo, DeletedLineComesBackWithItsFieldsButNotTheHostData) {
  TLine& l = d.LineRec(2);
  l.Mark = 3;
  l.ErrorMsg = "Eoops";
  l.UserMsg = "user";
  l.UserMsg2 = "user2";
  l.Stamp = 1234;
  l.Session = 9;
  l.Author = "ann";
  l.UserFlags = 0x55;
  static int host;
  l.User = &host;
  d.command([&] { d.DelLine(2); });
  EXPECT_EQ(d.lines(), (Lines{"first", "third"}));
  d.undo();
  ASSERT_EQ(d.lines(), (Lines{"first", "second", "third"}));
  const TLine& back = d.LineRec(2);
  EXPECT_EQ(back.Mark, 3);
  EXPECT_EQ(back.ErrorMsg, "Eoops");
  EXPECT_EQ(back.UserMsg, "user");
  EXPECT_EQ(back.UserMsg2, "user2");
  EXPECT_EQ(back.Stamp, 1234);
  EXPECT_EQ(back.Session, 9);
  EXPECT_EQ(back.Author, "ann");
  EXPECT_EQ(back.User, nullptr);
  EXPECT_EQ(back.UserFlags, 0);
}

TEST_F(Undo, NewEditAfterUndoDiscardsTheRedoBranch) {
  d.typeChar(3, 1, 'x');
  d.ticks(30);
  d.typeChar(3, 1, 'y');
  d.undo();
  d.ticks(30);
  d.typeChar(1, 1, 'z');
  EXPECT_FALSE(d.CanRedo());
  d.redo();
  EXPECT_EQ(d.lines(), (Lines{"zfirst", "second", "xthird"}));
}

// Typing right after an Undo, on the line of the step before, used to merge
// into that step and keep the undone step for Redo, which then overwrote
// the new typing.
TEST_F(Undo, TypingAfterUndoNeverMergesAndRedoCannotOverwriteIt) {
  d.typeChar(1, 1, 'a');
  d.ticks(30);
  d.typeChar(1, 2, 'b');
  d.undo();               // undoes the b
  d.typeChar(1, 2, 'c');  // at once, same line as the step before
  d.redo();
  EXPECT_EQ(d.lines(), (Lines{"acfirst", "second", "third"}));
  d.undo();
  EXPECT_EQ(d.lines(), (Lines{"afirst", "second", "third"}));
  d.undo();
  EXPECT_EQ(d.lines(), (Lines{"first", "second", "third"}));
}

TEST_F(Undo, TypingAfterUndoAndRedoStartsAFreshStep) {
  d.typeChar(1, 1, 'a');
  d.undo();
  d.redo();
  d.typeChar(1, 2, 'b');
  EXPECT_EQ(d.UndoStepCount(), 2);
  d.undo();
  EXPECT_EQ(d.lines(), (Lines{"afirst", "second", "third"}));
}

TEST_F(Undo, UndoRedoUndoKeepsTheFirstRedoList) {
  d.command([&] {
    d.SetLineText(2, "changed");
    d.CreateNewLineAfter(2);
    d.SetLineText(3, "inserted");
  });
  const Lines after{"first", "changed", "inserted", "third"};
  ASSERT_EQ(d.lines(), after);
  for (int round = 0; round < 3; ++round) {
    d.undo();
    EXPECT_EQ(d.lines(), (Lines{"first", "second", "third"}));
    d.redo();
    EXPECT_EQ(d.lines(), after);
  }
  EXPECT_EQ(d.UndoStepCount(), 1);
}

TEST_F(Undo, NothingToUndoOrRedoChangesNothing) {
  d.undo();
  d.redo();
  EXPECT_EQ(d.UndoStepCount(), 0);
  d.typeChar(1, 1, 'q');
  d.redo();
  EXPECT_EQ(d.lines(), (Lines{"qfirst", "second", "third"}));
  d.undo();
  d.undo();
  EXPECT_EQ(d.lines(), (Lines{"first", "second", "third"}));
  EXPECT_EQ(d.UndoStepCount(), 1);
}

TEST_F(Undo, HostChangesBetweenCommandsAreNotUndoable) {
  d.SetLineText(2, "by the host");
  d.typeChar(1, 1, 'k');
  d.undo();
  EXPECT_EQ(d.lines(), (Lines{"first", "by the host", "third"}));
  EXPECT_FALSE(d.CanUndo());
}

TEST_F(Undo, ViewComesBackWithTheStep) {
  d.FView.Row = 2;
  d.FView.Column = 4;
  d.FView.Left = 0;
  d.command([&] {
    d.SetLineText(2, "x");
    d.FView.Row = 3;
  });
  d.undo();
  EXPECT_EQ(d.FView.Row, 2);
  EXPECT_EQ(d.FView.Column, 4);
  EXPECT_EQ(d.FView.Left, 1);
  EXPECT_EQ(d.FCurr, 2);
  d.redo();
  EXPECT_EQ(d.FCurr, 3);
}

// Only chains of more than 200 fragments report their progress.
TEST_F(Undo, LongStepsReportProgress) {
  std::vector<int> progress;
  d.OnUndoProgress = [&](int N) { progress.push_back(N); };
  d.command([&] {
    for (int n = 1; n <= 3; ++n) d.SetLineText(n, "x");
  });
  d.undo();
  EXPECT_TRUE(progress.empty());
  d.command([&] {
    for (int i = 0; i < 250; ++i) d.SetLineText(1 + i % 3, "y" + std::to_string(i));
  });
  d.undo();
  ASSERT_EQ(progress.size(), 252u);
  EXPECT_EQ(progress.front(), 250);
  EXPECT_EQ(progress[250], 250);
  EXPECT_EQ(progress.back(), -1);
  EXPECT_EQ(d.lines(), (Lines{"first", "second", "third"}));
}

// Random edits, undos and redos against a plain list of document states:
// every edit makes a new state (or, when it merges with the typing before
// it, replaces the newest one), undo and redo walk the list.
TEST_F(Undo, RandomSequencesMatchTheTextRebuiltFromTheEdits) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    Lines start;
    for (int i = 0; i < 40; ++i) start.push_back("l" + std::to_string(i));
    d.load(start);
    std::vector<Lines> states{start};
    size_t at = 0;
    // What the newest step was: a single-line change of this line (0: other).
    int lastLine = 0;
    bool lastMergeable = false;
    int sinceStep = 0;  // ticks since the last step was closed
    for (int op = 0; op < 400; ++op) {
      const int kind = pick(10);
      const int ticks = pick(3) == 0 ? 25 : pick(5);
      d.ticks(ticks);
      sinceStep += ticks;
      if (kind == 8) {
        d.undo();
        if (at > 0) --at;
        lastMergeable = false;
      } else if (kind == 9) {
        d.redo();
        if (at + 1 < states.size()) {
          ++at;
          lastMergeable = false;
        }
      } else {
        Lines model = states[at];
        const int n = 1 + pick(static_cast<int>(model.size()));
        int singleLine = 0;
        if (kind <= 3) {  // type a character
          const int col = 1 + pick(static_cast<int>(model[n - 1].size()) + 1);
          const char c = static_cast<char>('a' + pick(26));
          d.typeChar(n, col, c);
          model[n - 1].insert(static_cast<size_t>(col - 1), 1, c);
          singleLine = n;
        } else if (kind == 4 && !model[n - 1].empty()) {  // delete a character
          const int col = 1 + pick(static_cast<int>(model[n - 1].size()));
          d.command([&] {
            std::string t = d.GetLineText(n);
            t.erase(static_cast<size_t>(col - 1), 1);
            d.SetLineText(n, t);
          });
          model[n - 1].erase(static_cast<size_t>(col - 1), 1);
          // Trailing blanks never arise: the lines hold no blanks.
          singleLine = n;
        } else if (kind == 5) {  // split the line (Enter)
          const int col = 1 + pick(static_cast<int>(model[n - 1].size()) + 1);
          d.command([&] {
            const std::string t = d.GetLineText(n);
            d.SetLineText(n, t.substr(0, static_cast<size_t>(col - 1)));
            const int m = d.CreateNewLineAfter(n);
            d.SetLineText(m, t.substr(static_cast<size_t>(col - 1)));
          });
          const std::string t = model[n - 1];
          model[n - 1] = t.substr(0, static_cast<size_t>(col - 1));
          model.insert(model.begin() + n, t.substr(static_cast<size_t>(col - 1)));
        } else if (kind == 6) {  // delete the line
          d.command([&] { d.DelLine(n); });
          if (model.size() > 1) {
            model.erase(model.begin() + n - 1);
          } else {
            model[0].clear();
            singleLine = 1;  // the only line is emptied, not deleted
          }
        } else if (n < static_cast<int>(model.size())) {  // join with the next line
          d.command([&] {
            d.SetLineText(n, d.GetLineText(n) + d.GetLineText(n + 1));
            d.DelLine(n + 1);
          });
          model[n - 1] += model[n];
          model.erase(model.begin() + n);
        } else {
          continue;
        }
        if (model == states[at]) {
          // A change that changed nothing, such as deleting an empty only
          // line, leaves no step.
          if (kind == 6) continue;
        }
        const bool merges = singleLine != 0 && lastMergeable && lastLine == singleLine &&
                            sinceStep < 20 && at + 1 == states.size();
        if (merges) {
          states[at] = model;
        } else {
          states.resize(at + 1);
          states.push_back(model);
          ++at;
        }
        lastLine = singleLine;
        lastMergeable = singleLine != 0;
        sinceStep = 0;
      }
      ASSERT_EQ(d.lines(), states[at]) << "after operation " << op;
    }
    // Everything undone gives the loaded text back; everything redone the end.
    const Lines end = states.back();
    while (d.CanUndo()) d.undo();
    EXPECT_EQ(d.lines(), start);
    while (d.CanRedo()) d.redo();
    EXPECT_EQ(d.lines(), end);
  }
}

}  // namespace
}  // namespace tarn
