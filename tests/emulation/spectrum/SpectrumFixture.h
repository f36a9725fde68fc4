#pragma once
// A Spectrum machine model over one shared memory image (blanked for every
// case) with a recording window, fresh registers and counters.
#include <gtest/gtest.h>

#include <memory>

#include "emulation/spectrum/SpectrumModel.h"
#include "memory/Machine.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"
#include "window/RecordingWindow.h"

namespace tarn {

class SpectrumTestBase : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { image_ = new MemoryImage(); }
  static void TearDownTestSuite() {
    delete image_;
    image_ = nullptr;
  }

  SpectrumTestBase() : memory(*image_) {
    for (uint32_t i = 0; i < kMemCellCount; ++i) memory.MemCells[i] = kBlankMemCell;
    window.setStopHandler([this] { regs.Z80_ClearRunning(); });
    model = std::make_unique<SpectrumModel>(memory, regs, window, counters);
  }

  // The machine list item's memory map and timetable, as a reset sets them.
  void select(int item) {
    window.model().combMachineType = item;
    memory.MachineKind = static_cast<uint8_t>(MachineKindFromListIndex(item));
    memory.ResetMemoryMap(window.model(), &window);
    model->Spectrum_BuildTiming();
  }

  // The Z80 address's cell through the live paging.
  uint32_t cellOf(uint16_t address) const { return model->Paging.Core_MapAddress(address); }

  MemoryImage& memory;
  RecordingWindow window;
  Z80Registers regs;
  EmulatorCounters counters;
  std::unique_ptr<SpectrumModel> model;

 private:
  static inline MemoryImage* image_ = nullptr;
};

}  // namespace tarn
