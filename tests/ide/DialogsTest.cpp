// The file dialogs' filters and default extension, as the Qt dialogs take
// them from the window's "Caption|*.ext" form.
#include <gtest/gtest.h>

#include "ide/Dialogs.h"

namespace tarn {
namespace {

TEST(DialogsTest, FiltersAndDefaultExtensions) {
  EXPECT_EQ(QtFilterOf("Sources|*.asm|Formatted sources|*.qlx|All Files|*.*"),
            "Sources (*.asm);;Formatted sources (*.qlx);;All Files (*)");
  EXPECT_EQ(QtFilterOf("*.txt|*.txt"), "*.txt (*.txt)");
  EXPECT_EQ(QtFilterOf("Odd"), "");
  EXPECT_EQ(WithDefaultExt("/a/b", "asm"), "/a/b.asm");
  EXPECT_EQ(WithDefaultExt("/a/b.qlx", "asm"), "/a/b.qlx");
  EXPECT_EQ(WithDefaultExt("/a.d/b", "asm"), "/a.d/b.asm");
  EXPECT_EQ(WithDefaultExt("", "asm"), "");
}

}  // namespace
}  // namespace tarn
