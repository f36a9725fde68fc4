/*
 * A QelHexPanelModel is given bytes with ages and checked for its layout, text runs, colours and
 * its response to keys, wheel and mouse. Refresh asks the DataProvider for the bytes from the
 * start address on; rowRuns then cuts each row into pieces of one colour, with LUA() giving the
 * colour for an age. Keys, wheel and drags all end in a new start address, and a Refresh has to
 * follow before the shown bytes match it. The last tests put MemoryFormDataProvider and
 * MemoryFormModel on top, which read a MemoryImage and steer a panel.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ide/MemoryFormModel.h"
#include "ide/QelHexPanelModel.h"
#include "memory/MemoryImage.h"

namespace tarn {
namespace {

using Data = QelHexPanelModel::Data;

// A panel of 8 x 16-pixel cells, 4 rows of 4 bytes, fed from a byte array.
struct Panel {
  QelHexPanelModel m;
  // Each byte starts at age 255, the oldest, so a test makes one stand out by giving it a lower
  // age.
  std::vector<Data> memory = std::vector<Data>(256);
  explicit Panel(bool showAddr = true, bool showText = true) {
    for (int i = 0; i < 256; ++i) memory[i] = Data{static_cast<uint8_t>(i), 255};
    // The provider captures this, so a Panel must not be copied or moved. Addresses wrap at 256,
    // which lets tests use any start address.
    m.DataProvider = [this](uint32_t addr, uint32_t len, Data* out) {
      for (uint32_t i = 0; i < len; ++i) out[i] = memory[(addr + i) & 0xFF];
    };
    m.setbShowAddr(showAddr);
    m.setbShowText(showText);
    m.setDataBytesPerLine(4);
    // 64 pixels at 16 per row give the four rows.
    m.Layout(8, 16, 64);
  }
};

TEST(HexPanel, AddressDigitsGiveTheMask) {
  // Each digit adds four bits to the mask. 0 and 9 lie outside 1 to 8 and fall back to 8 digits.
  const std::pair<uint32_t, uint32_t> cases[] = {
      {1, 0xF},      {2, 0xFF},      {3, 0xFFF},      {4, 0xFFFF},     {5, 0xFFFFF},
      {6, 0xFFFFFF}, {7, 0xFFFFFFF}, {8, 0xFFFFFFFF}, {9, 0xFFFFFFFF}, {0, 0xFFFFFFFF}};
  for (auto [digits, mask] : cases) {
    QelHexPanelModel m;
    m.setAddrDigits(digits);
    m.Layout(8, 16, 100);
    EXPECT_EQ(m.HexAddrMask(), mask) << digits;
    EXPECT_EQ(m.AddrDigits(), digits >= 1 && digits <= 8 ? digits : 8u);
  }
}

TEST(HexPanel, LayoutCountsCharactersAndRows) {
  Panel p;
  // Three columns per byte for two digits and a blank, five for the address and its blank, and one
  // text column per byte: 21.
  EXPECT_EQ(p.m.NumberOfChars(), 3 * 4 + 5 + 4);
  EXPECT_EQ(p.m.NumberOfLines(), 4);
  p.m.Layout(8, 16, 65);  // a partial row counts
  EXPECT_EQ(p.m.NumberOfLines(), 5);
  EXPECT_EQ(p.m.NumberOfBytes(), 20);
  p.m.Layout(8, 0, 16);  // a font without height counts as 8 pixels
  EXPECT_EQ(p.m.CH(), 8);
  EXPECT_EQ(p.m.NumberOfLines(), 2);
  Panel bare(false, false);
  EXPECT_EQ(bare.m.NumberOfChars(), 12);
}

TEST(HexPanel, RowsAreRunsOfAddressHexAndText) {
  Panel p;
  // A run ends where the age changes. The ages 255, 255, 0, 255 give three hex runs and three text
  // runs, which with the address make seven.
  p.memory[0x41] = Data{'A', 255};
  p.memory[0x42] = Data{'B', 0};
  p.m.setDataStartAddr(0x40);
  p.m.Refresh();
  const auto runs = p.m.rowRuns(0);
  ASSERT_EQ(runs.size(), 7u);
  EXPECT_EQ(runs[0].Text, "0040 ");
  EXPECT_EQ(runs[0].Attr, MakeAttr(0x000000, 0xFFFFFF));
  EXPECT_EQ(runs[1].Text, "40 41 ");
  EXPECT_EQ(runs[1].Column, 5);
  EXPECT_EQ(runs[1].Attr, p.m.LUA()[255]);
  EXPECT_EQ(runs[2].Text, "42 ");
  // The address takes columns 0 to 4 and two bytes take six more, so the third byte starts at 11.
  // The text starts at 5 + 4 * 3 = 17.
  EXPECT_EQ(runs[2].Column, 11);
  EXPECT_EQ(runs[2].Attr, p.m.LUA()[0]);
  EXPECT_EQ(runs[3].Text, "43 ");
  EXPECT_EQ(runs[4].Text, "@A");
  EXPECT_EQ(runs[4].Column, 17);
  EXPECT_EQ(runs[5].Text, "B");
  EXPECT_EQ(runs[6].Text, "C");
  // The next row's address, and unprintable bytes as dots.
  p.m.setDataStartAddr(0xFFFE);
  p.m.Refresh();
  // 0xFFFE + 4 is 0x10002; the four-digit mask leaves 0002.
  EXPECT_EQ(p.m.rowRuns(1)[0].Text, "0002 ");
  EXPECT_EQ(p.m.rowRuns(0)[2].Text, "....");
}

TEST(HexPanel, FadeRunsFromNewToOldColours) {
  QelHexPanelModel m;
  m.setColNewDataFore(0xFF0000);
  m.setColDataFore(0x000000);
  m.setColNewDataBack(0x00FF00);
  m.setColDataBack(0x0000FF);
  EXPECT_EQ(m.LUA()[0], MakeAttr(0xFF0000, 0x00FF00));
  EXPECT_EQ(m.LUA()[255], MakeAttr(0x000000, 0x0000FF));
  // Half way: 127.5 rounds to 128 on the rising channel.
  EXPECT_EQ(m.LUA()[127].Fore, 0x800000u);
  for (int age = 1; age < 256; ++age)
    EXPECT_LE(m.LUA()[age].Fore >> 16, m.LUA()[age - 1].Fore >> 16);
}

TEST(HexPanel, AgesRecolourAndChangedBytesRedraw) {
  Panel p;
  p.m.Refresh();
  EXPECT_EQ(p.m.attrOf(1), p.m.LUA()[255]);
  p.memory[1] = Data{0xAA, 0};
  p.m.Refresh();
  EXPECT_EQ(p.m.attrOf(1), p.m.LUA()[0]);
  EXPECT_EQ(p.m.rowRuns(0)[2].Text, "AA ");
  // Without a provider the shown bytes stay.
  p.m.DataProvider = nullptr;
  p.m.Refresh();
  EXPECT_EQ(p.m.currData()[1], (Data{0xAA, 0}));
}

TEST(HexPanel, GrowingInvalidatesShrinkingKeeps) {
  Panel p;
  p.m.Refresh();
  ASSERT_TRUE(p.m.bCurrDataValid());
  p.m.Layout(8, 16, 32);
  EXPECT_TRUE(p.m.bCurrDataValid());
  // The two new rows have not been fetched yet, so the data counts as invalid until the next
  // Refresh.
  p.m.Layout(8, 16, 96);
  EXPECT_FALSE(p.m.bCurrDataValid());
}

TEST(HexPanel, OversizedRowsAreCutNotAllocated) {
  Panel p;
  p.m.setDataBytesPerLine(0xFFFFFFFF);
  p.m.Layout(8, 1, 1 << 30);
  p.m.Refresh();
  EXPECT_EQ(p.m.DataBytesPerLine(), 4096u);
  // The total is limited to 1 << 20 bytes, here 256 rows of 4096, whatever height is asked for.
  EXPECT_EQ(p.m.NumberOfBytes(), 1 << 20);
  EXPECT_EQ(p.m.rowRuns(0)[1].Column, 5);
  QelConsoleModel con;
  con.setcWidth(1 << 30);
  EXPECT_EQ(con.cWidth(), 1024);
}

TEST(HexPanel, BuiltInProviderShowsATestPattern) {
  QelHexPanelModel m;
  m.setDataStartAddr(0x1FE);
  // With no provider set, each byte shows the low eight bits of its address: 0x1FE gives FE, and
  // two bytes on 0x200 gives 00.
  m.Layout(8, 16, 16);
  m.Refresh();
  EXPECT_EQ(m.currData()[0].Raw, 0xFE);
  EXPECT_EQ(m.currData()[2].Raw, 0x00);
}

TEST(HexPanel, HexEntryAndNavigationKeys) {
  Panel p;
  p.m.setDataStartAddr(0x100);
  // The second argument is the value of a hex digit, or -1 for a key that is none. Each digit
  // shifts the entry by four bits, so 1 and F make 0x1F.
  p.m.KeyDown(WidgetKey::Other, 1);
  p.m.KeyDown(WidgetKey::Other, 0xF);
  p.m.KeyDown(WidgetKey::Enter, -1);
  EXPECT_EQ(p.m.DataStartAddr(), 0x1Fu);
  p.m.KeyDown(WidgetKey::Enter, -1);  // nothing typed: address 0
  EXPECT_EQ(p.m.DataStartAddr(), 0u);
  p.m.KeyDown(WidgetKey::Other, 7);
  p.m.KeyDown(WidgetKey::Other, -1);  // any other key forgets the digits
  p.m.KeyDown(WidgetKey::Other, 2);
  p.m.KeyDown(WidgetKey::Enter, -1);
  EXPECT_EQ(p.m.DataStartAddr(), 2u);

  struct Move {
    WidgetKey key;
    uint32_t to;
  };
  // Each move starts where the one before ended. Left from 0 wraps over the full 32 bits, not the
  // four digits shown, and a page is eight rows of 4 bytes although only four rows are visible.
  const Move moves[] = {{WidgetKey::Left, 1},          {WidgetKey::Left, 0},
                        {WidgetKey::Left, 0xFFFFFFFF}, {WidgetKey::Right, 0},
                        {WidgetKey::Down, 4},          {WidgetKey::Up, 0},
                        {WidgetKey::PageDown, 32},     {WidgetKey::PageUp, 0},
                        {WidgetKey::Home, 0},          {WidgetKey::Insert, 0}};
  p.m.setDataStartAddr(2);
  for (const Move& mv : moves) {
    p.m.KeyDown(mv.key, -1);
    EXPECT_EQ(p.m.DataStartAddr(), mv.to) << static_cast<int>(mv.key);
  }
  // With an owner the codes go to it and the panel stays.
  std::u16string codes;
  // Once OnKey is set, PageUp sends its code 0x05, the third function key 0x82, and a hex digit
  // its character, instead of moving the panel.
  p.m.OnKey = [&](char16_t c) { codes += c; };
  p.m.KeyEvent(WidgetKey::PageUp, -1, 0, false);
  p.m.KeyEvent(static_cast<WidgetKey>(static_cast<int>(WidgetKey::F1) + 2), -1, 0, false);
  p.m.KeyEvent(WidgetKey::Other, 0xA, u'a', true);
  EXPECT_EQ(codes,
            u"\x05\x82"
            "a");
  EXPECT_EQ(p.m.DataStartAddr(), 0u);
}

TEST(HexPanel, WheelTurnsWholeNotchesIntoRows) {
  Panel p;
  p.m.setDataStartAddr(0x100);
  // A notch is 120 units. Half a notch moves nothing but is kept, so the second 60 completes it
  // and goes up one row of 4 bytes.
  p.m.ProcessWheel(60);
  EXPECT_EQ(p.m.DataStartAddr(), 0x100u);
  p.m.ProcessWheel(60);
  EXPECT_EQ(p.m.DataStartAddr(), 0xFCu);
  // -250 holds two whole notches, so the panel moves down 8 bytes.
  p.m.ProcessWheel(-250);
  EXPECT_EQ(p.m.DataStartAddr(), 0x104u);
}

TEST(HexPanel, MouseAreasFollowTheLayout) {
  Panel p;
  // The edges of the 21 columns: 0 to 4 address, 5 to 16 hex, 17 to 20 text.
  const std::pair<int, TCurPos> cases[] = {{-1, cpUnk},  {0, cpAddr},  {4, cpAddr},  {5, cpData},
                                           {16, cpData}, {17, cpText}, {20, cpText}, {21, cpUnk}};
  for (auto [col, area] : cases) EXPECT_EQ(p.m.ConvCharXYToCurType(col, 0), area) << col;
  Panel bare(false, false);
  EXPECT_EQ(bare.m.ConvCharXYToCurType(0, 0), cpData);
  EXPECT_EQ(bare.m.ConvCharXYToCurType(12, 0), cpUnk);
}

TEST(HexPanel, DragsMoveTheBytesWithTheMouse) {
  Panel p;
  p.m.setDataStartAddr(0x100);
  // The first click on an unfocused panel only focuses it.
  p.m.MouseDown(11, 2, false);
  // Column 11 is the third byte, (11 - 5) / 3 = 2, on row 2. The address is worked out even though
  // this click starts no drag.
  EXPECT_EQ(p.m.MouseAddr(), 0x100u + 2 * 4 + 2);
  p.m.MouseMove(5, 0);
  EXPECT_EQ(p.m.DataStartAddr(), 0x100u);
  // In the data area: two rows up and two bytes left.
  p.m.MouseDown(11, 2, true);
  p.m.MouseMove(5, 0);
  // The byte under the mouse follows it, so moving up or left raises the start address.
  EXPECT_EQ(p.m.DataStartAddr(), 0x100u + 8 + 2);
  p.m.EndDrag();
  p.m.MouseMove(11, 2);
  EXPECT_EQ(p.m.DataStartAddr(), 0x10Au);
  // In the text area a column is a byte.
  p.m.MouseDown(20, 0, true);
  EXPECT_EQ(p.m.MouseAddr(), 0x10Au + 3);
  p.m.MouseMove(18, 1);
  // One row down takes off 4 and two columns left add 2: 0x10A becomes 0x108.
  EXPECT_EQ(p.m.DataStartAddr(), 0x10Au - 4 + 2);
  // On the address column only rows count.
  p.m.MouseDown(1, 3, true);
  p.m.MouseMove(3, 0);
  EXPECT_EQ(p.m.DataStartAddr(), 0x108u + 12);
  // The address at which the drag began is kept, so a move is measured from there and not from the
  // last position.
  EXPECT_EQ(p.m.DragStartAddr(), 0x108u);
}

TEST(MemoryForm, ProviderReadsBytesAndWriteAges) {
  MemoryImage mem;
  // One step of age is 32768 units of this clock. The time is set past 255 steps so that a write
  // can be older than the scale.
  uint64_t now = 300 * 32768;
  TMemCell* cells = mem.MemCells.get();
  cells[0x8000].Value = 0x11;
  cells[0x8000].LastWriteTime = now;
  cells[0x8001].Value = 0x22;
  // Part steps are dropped: 10 steps and 5 units count as age 10.
  cells[0x8001].LastWriteTime = now - 10 * 32768 - 5;
  cells[0x8002].LastWriteTime = 0;                  // long ago
  cells[0x8003].LastWriteTime = now - 255 * 32768;  // just inside
  MemorySource src{&mem, &now, false};
  Data out[4];
  MemoryFormDataProvider(src, 0x8000, 4, out);
  EXPECT_EQ(out[0], (Data{0x11, 0}));
  EXPECT_EQ(out[1], (Data{0x22, 10}));
  EXPECT_EQ(out[2].Age, 255);
  EXPECT_EQ(out[3].Age, 255);
  cells[0x8003].LastWriteTime = now - 254 * 32768;
  MemoryFormDataProvider(src, 0x8000, 4, out);
  EXPECT_EQ(out[3].Age, 254);

  // Raw addresses are cell indices; beyond the RAM and ROM cells, cell 0.
  cells[0].Value = 0x5A;
  cells[0x150000].Value = 0x77;
  src.bRawVirtualAddresses = true;
  MemoryFormDataProvider(src, 0x150000, 1, out);
  EXPECT_EQ(out[0].Raw, 0x77);
  MemoryFormDataProvider(src, 0x236000, 1, out);
  EXPECT_EQ(out[0].Raw, 0x5A);
  // A run across the end of the image stays inside it.
  std::vector<Data> many(0x10000);
  MemoryFormDataProvider(src, 0x235000, static_cast<uint32_t>(many.size()), many.data());
  src.bRawVirtualAddresses = false;
  MemoryFormDataProvider(src, 0xFFFFFFF0, static_cast<uint32_t>(many.size()), many.data());
}

TEST(MemoryForm, KeysMoveAndEnterAnAddress) {
  QelHexPanelModel panel;
  panel.Layout(8, 16, 64);
  // The form moves the panel it was given, so the panel is declared first and outlives it.
  MemoryFormModel form(panel);
  form.SetStartAndDataBytesPerLine(0x4000, 8, true, false);
  EXPECT_TRUE(panel.bShowAddr());
  EXPECT_EQ(panel.DataBytesPerLine(), 8u);
  // A page is again eight rows, now of 8 bytes: 0x40.
  const std::pair<WidgetKey, uint32_t> moves[] = {
      {WidgetKey::Right, 0x4001}, {WidgetKey::Left, 0x4000},     {WidgetKey::Down, 0x4008},
      {WidgetKey::Up, 0x4000},    {WidgetKey::PageDown, 0x4040}, {WidgetKey::PageUp, 0x4000}};
  for (auto [key, to] : moves) {
    form.KeyDown(key, -1);
    EXPECT_EQ(panel.DataStartAddr(), to);
  }
  form.KeyDown(WidgetKey::Other, 0xC);
  form.KeyDown(WidgetKey::Other, 0);
  EXPECT_EQ(form.HexEntryAddr(), 0xC0u);
  form.KeyDown(WidgetKey::Enter, -1);
  EXPECT_EQ(panel.DataStartAddr(), 0xC0u);
  // Enter clears the typed digits, so the next entry starts from 0.
  EXPECT_EQ(form.HexEntryAddr(), 0u);
  // Without a memory image the form's provider leaves the bytes alone.
  panel.Refresh();
}

}  // namespace
}  // namespace tarn
