/*
 * Builds the breakpoint condition memos, named mDBP0 to mDBP14, with a sample condition in number
 * 1.
 */
#include "window/WindowModel.h"

namespace tarn {

std::array<Memo, 15> WindowModel::makeConditionMemos() {
  std::array<Memo, 15> memos;
  // The name can be given only at construction, so each default memo is replaced whole.
  for (int i = 0; i < 15; ++i) memos[i] = Memo("mDBP" + std::to_string(i));
  memos[1].add("(a = 128) and (hl > 42) and (hl < 60)");
  return memos;
}

}  // namespace tarn
