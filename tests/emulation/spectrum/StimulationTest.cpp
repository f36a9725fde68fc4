// Recording typed keys into the stimulation memo and replaying them.
#include <gtest/gtest.h>

#include "SpectrumFixture.h"

namespace tarn {
namespace {

using Lines = std::vector<std::string>;

// Checks recording and replay of key events through the memo's text and the active-low key rows.
// Recording tests set the T-state count, press or release keys, and compare the memo's lines.
// Replay tests fill the memo, reset, then move the clock by hand and let the frame check apply
// what has come due, so no Z80 program has to run.
class Stimulation_ : public SpectrumTestBase {
 protected:
  Stimulation_() { select(0); }
  Stimulation& stim() { return model->Stim; }
  Memo& memo() { return window.model().mStimulation; }
  // Replays lines from T-state 0 and gives KeyRows[7] at each T-state.
  void replay(const Lines& lines) {
    // The memo is filled before the reset, because the reset starts the replay from the lines it
    // finds.
    memo().setLines(lines);
    regs.TotalTStates = 0;
    stim().Stimulation_Reset();
  }
  void runTo(uint64_t t) {
    regs.TotalTStates = t;
    model->Core_FrameCheck();
  }
};

TEST_F(Stimulation_, KeysAreRecordedWithTheFramesBeforeThem) {
  stim().Stimulation_Reset();
  for (int i = 0; i < 3; ++i) stim().Stimulation_CountFrame();
  regs.TotalTStates = 123456;
  stim().Stimulation_KeyPress(7, 1);
  EXPECT_EQ(stim().KeyRows[7], 0xFE);
  stim().Stimulation_KeyPress(7, 1);  // the host's key repeat
  regs.TotalTStates = 200000;
  stim().Stimulation_KeyRelease(7, 1);
  EXPECT_EQ(stim().KeyRows[7], 0xFF);
  stim().Stimulation_CountFrame();
  stim().Stimulation_FlushFrames();
  // The three frames counted before the press come out as one line ahead of it, the repeated press
  // adds none, and the last frame is written only by the flush.
  EXPECT_EQ(memo().lines(), (Lines{"F 3", "P 123456,7,1", "R 200000,7,1", "F 1"}));
}

TEST_F(Stimulation_, ALockedReplayRecordsNothing) {
  window.model().cbReplayLocked = true;
  stim().Stimulation_Reset();
  stim().Stimulation_CountFrame();
  stim().Stimulation_KeyPress(1, 4);
  stim().Stimulation_FlushFrames();
  EXPECT_TRUE(memo().empty());
  // The lock stops the recording, not the key: mask 4 still clears bit 2, 0xFF to 0xFB.
  EXPECT_EQ(stim().KeyRows[1], 0xFB);
}

TEST_F(Stimulation_, ReplayedKeysAreDownBetweenTheirCycles) {
  replay({"P 1000,7,1", "F 2", "R 2000 , 7 , 1"});
  struct Case {
    uint64_t t;
    uint8_t row7;
  };
  // A key is down from its P cycle up to, but not including, its R cycle; the F line between them
  // delays nothing.
  for (auto [t, row7] : {Case{999, 0xFF}, {1000, 0xFE}, {1999, 0xFE}, {2000, 0xFF}}) {
    runTo(t);
    EXPECT_EQ(stim().KeyRows[7], row7) << t;
  }
  counters.FrameTStates = 69000;
  EXPECT_EQ(model->Ports.Spectrum_PortIn(0x7FFE), 0xBF);
}

TEST_F(Stimulation_, EventsDueTogetherApplyInLineOrder) {
  replay({"P 10,0,1", "P 20,0,2", "R 30,0,1", "P 5000,0,16"});
  runTo(40);
  // One check applies three events: 0xFF, 0xFE, 0xFC, then 0xFD once mask 1 is released.
  EXPECT_EQ(stim().KeyRows[0], 0xFD);
  EXPECT_EQ(stim().StimNextCycle, 5000);
}

TEST_F(Stimulation_, AnXLineStopsTheEmulationAtItsCycle) {
  replay({"S 100", "X 70000", "P 80000,3,1"});
  regs.Running = true;
  runTo(69999);
  EXPECT_TRUE(regs.Running);
  // The clock may step over the cycle of the X line; the stop still comes at the next check.
  runTo(70003);
  EXPECT_FALSE(regs.Running);
  EXPECT_TRUE(window.saw("EmulatorStop"));
  EXPECT_EQ(stim().KeyRows[3], 0xFF);
}

TEST_F(Stimulation_, ReplayEndsAtAnUnknownLineAndSkipsEmptyOnes) {
  replay({"", "P 10,2,1", "Q junk", "P 20,2,2"});
  runTo(100);
  // Had the replay gone on past the Q line, mask 2 would have made this 0xFC.
  EXPECT_EQ(stim().KeyRows[2], 0xFE);
  EXPECT_EQ(stim().StimNextCycle, kNoStimulusEvent);
}

TEST_F(Stimulation_, ARowOutsideTheKeyboardIsIgnored) {
  // 4294967303 is 2^32 + 7, which would become the valid row 7 if cut to 32 bits.
  replay({"P 10,8,1", "P 10,4294967303,1", "P 20,6,1"});
  runTo(20);
  for (int r = 0; r < 6; ++r) EXPECT_EQ(stim().KeyRows[r], 0xFF) << r;
  EXPECT_EQ(stim().KeyRows[6], 0xFE);
  stim().Stimulation_KeyPress(8, 1);
  EXPECT_EQ(memo().count(), 3u);
}

TEST_F(Stimulation_, MalformedNumbersReadZero) {
  replay({"P", "P 50,,"});
  runTo(0);
  EXPECT_EQ(stim().KeyRows[0], 0xFF);  // mask 0 presses nothing
  EXPECT_EQ(stim().StimNextCycle, 50);
}

TEST_F(Stimulation_, AKeyTypedDuringReplayCutsTheRestAndRecordsOn) {
  // The cut has to work both with and without a line after the pending one.
  for (bool pendingIsLast : {false, true}) {
    Lines lines{"P 10,0,1", "F 1", "R 20,0,1", "P 30000,1,1"};
    if (!pendingIsLast) lines.push_back("R 40000,1,1");
    replay(lines);
    runTo(25);
    // "P 30000" (line 4) is pending.
    stim().Stimulation_KeyPress(5, 2);
    EXPECT_EQ(memo().lines(), (Lines{"P 10,0,1", "F 1", "R 20,0,1", "P 25,5,2"})) << pendingIsLast;
    // Runs past 30000 to show that the pending press, already read from the memo, is dropped too.
    runTo(50000);
    EXPECT_EQ(stim().KeyRows[1], 0xFF);
  }
}

TEST_F(Stimulation_, AKeyAfterTheMemoWasShortenedDuringReplayKeepsWhatIsLeft) {
  replay({"P 10,0,1", "R 20,0,1", "P 30000,1,1", "R 40000,1,1"});
  runTo(25);
  // The replay position now lies beyond the memo's end, so nothing is left to cut and the new key
  // is appended.
  memo().setLines({"P 10,0,1"});
  stim().Stimulation_KeyPress(5, 2);
  EXPECT_EQ(memo().lines(), (Lines{"P 10,0,1", "P 25,5,2"}));
}

TEST_F(Stimulation_, AReplayDisabledAtResetReadsNoEvent) {
  window.model().cbReplayEnabled = false;
  replay({"P 10,0,1"});
  runTo(100);
  EXPECT_EQ(stim().KeyRows[0], 0xFF);
}

TEST_F(Stimulation_, ResetReleasesEveryKeyAndReloadsTheTape) {
  struct CountingTape : TapePlayer {
    int loads = 0;
    TapePlayerState s;
    void Tape_Load() override { ++loads; }
    bool Tape_EarBit() override { return false; }
    void Tape_AutoStart() override {}
    TapePlayerState& state() override { return s; }
  } tape;
  model->setTape(&tape);
  stim().Stimulation_KeyPress(3, 0x1F);
  stim().Stimulation_Reset();
  EXPECT_EQ(stim().KeyRows[3], 0xFF);
  EXPECT_EQ(tape.loads, 1);
}

}  // namespace
}  // namespace tarn
