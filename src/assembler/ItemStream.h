#pragma once
// The items of the sources, read once and replayed by later passes.
//
// Every pass reads the whole source again, and reading an item (scanning its
// characters, converting a number, looking a word up among the keywords) was
// a third of an assembly's time. What an item reads as depends on its text
// and on very little else, so the first reading of each item is kept here,
// by its source, its line and the column it starts at, and a later reading
// at the same place takes the kept item instead of scanning:
//
//  - an item is kept with what it was read under (the keyword context, and
//    the string escapes for strings and character constants) and replayed
//    only under the same; a number starting with a digit is neither kept nor
//    replayed while a RADIX is set, since the radix decides what it reads as;
//  - the substitutions stay live, above the kept items: a macro parameter is
//    looked up after an identifier is replayed exactly as after it is read,
//    an alias or #define name is looked up by FetchItem on every item, and a
//    "," or ")" ending a macro argument is tested after its replay; so a line
//    in a macro body or after an ALIAS reads as it would have been read;
//  - what is never kept: an item that reports (a warning or an error: every
//    pass must report again), the "\" expression of a macro body (it
//    evaluates), floating-point numbers, texts longer than 255 characters,
//    lines longer than 64 KB, and any line that is not its source's own line
//    (a position restored into text that has since left the source view).
//
// Symbols are still looked up by name on every reading: which record a name
// reaches depends on the procedure, the last main label and the records
// defined so far, none of which the item knows.
//
// The items of one line lie together, in the order they were first read (a
// line's first reading reads most of it ahead, see freshFrom); a
// line whose reading is interrupted by another's (a macro argument read from
// the invoking line) keeps what it had, and its later items are read each
// time. A cursor follows the replay, so that the next item of the line is
// found by one comparison; a line is otherwise found through one index entry
// per source line, made when the source first keeps an item. Items and their
// texts live in blocks that are never moved nor copied: a full block is
// followed by a new one, so keeping an item never touches the memory of the
// items kept before it, and the pages of a block are first touched when items
// are written into them. A line's items lie in one block (a line reaching a
// block's end moves its few items into the next), so the cursor steps
// through them by pointer. An item is 16 bytes: its number or token is kept
// in it when its text is its own characters in the line, else before its text
// in the pool (a text that is the item's own characters is not copied), so a
// pass allocates nothing per line or per item. The lines the items were kept
// for are held here, so that no other text can come to lie at their
// addresses; a source whose lines are replaced forgets its items (their
// blocks stay until the end of the assembly, which forgets them all).
//
// Replaying saves the scanning and the keyword look-up. When the parser asks
// for the next item, a kept item that nothing live could change (no macro
// parameter or alias for an identifier, no macro argument ending at a
// terminator, no alias text ending at a line end, no [[ ]] switch) is handed
// over by the cursor directly, past the blank skip and the layers of reading
// (an identifier in a macro body is, when it names none of the macro's
// parameters): each item records where the blanks before it begin, so any
// position among them finds it. Other items take the full reading, as a read one does.
// Whether an item could be changed by live state at all is settled when it
// is kept (its gate): keywords, punctuation and hex numbers cannot, and are
// handed over after one comparison with the keyword context; only the others
// test the state. A position restored into another of the source's own lines
// (a macro body, a loop's start, the return from a macro argument) moves the
// cursor there, found by the item's place in the line, so that such lines
// replay as directly as the lines read in order. The last two lines the
// cursor left for such positions are remembered with the cursor's place in
// each (a parameter's argument line and the body line it returns to), so
// that going back into one is a few comparisons and its item is, mostly,
// the one the cursor points at. A line end enters the source's next line
// straight from what the source holds (its lines and their index entries,
// kept as one entry per source): a source holds only the lines it is read
// from, so nothing needs finding out again.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "assembler/LexerTypes.h"
#include "memory/LargePages.h"

namespace tarn {

// Trivially constructed: a block of items is not written before its items
// are kept (keep writes each one whole, once).
struct StreamItem {
  enum Flags : uint8_t {
    kSetsNumber = 1,  // the reading set INumVal (never together with kSetsToken)
    kSetsToken = 2,   // the reading set ITokVal
    kRadix = 4,       // read under no RADIX, which it depends on
    kEscapes = 8,     // a string or character constant read with escapes on
    kLiteral = 16,    // a string or character constant: the escapes decide
    kIdentifier = 32,
    kTerminator = 64,  // "," or ")": may end a macro argument
    kLineText = 128,   // ITxt is the item's own text in the line, not in the pool
  };
  // kLineText: the number or token the reading set (see ItemStream::valueOf);
  // otherwise where the item's entry in the text pool begins: its number or
  // token, then its text.
  uint32_t value;
  uint16_t start;  // the column it begins at (LPos)
  uint16_t end;    // the column after it
  uint16_t lead;   // the first of the blanks before it (start when none)
  uint8_t textLength;
  TItem kind;
  uint8_t flags;
  uint8_t mask;  // the keyword context
  // What live state handing the item over depends on, set (by gateOf) when
  // the item is kept (see handedOverPlain); it follows mask, so that one
  // 16-bit load tests both.
  // (The flags' own bits where a flag tells it.)
  enum Gate : uint8_t {
    kGateIdentifier = 1,           // a macro parameter or an alias may stand for it
    kGateLineEnd = 2,              // an alias text may end with it; parentheses go on over it
    kGateRadix = kRadix,           // a RADIX changes what it reads as
    kGateSwitch = 8,               // [[ or ]]: always read in full
    kGateLiteral = kLiteral,       // the escapes change what it reads as
    kGateTerminator = kTerminator  // a macro argument may end at it
  };
  uint8_t gate;
};
static_assert(offsetof(StreamItem, gate) == offsetof(StreamItem, mask) + 1,
              "the gate is read together with the keyword context");
static_assert(sizeof(StreamItem) == 16, "an item takes 16 bytes");
static_assert(std::is_trivially_default_constructible_v<StreamItem>,
              "a block of items is not written when it is made");

class ItemStream {
 public:
  static constexpr uint32_t kMaxColumn = 0xFFFF;
  static constexpr std::size_t kMaxText = 0xFF;

  // The cursor follows one line, the one entered last: the next item of it,
  // when it starts at Start, is found by one comparison.
  const StreamItem* next(int32_t Src, const char* LineText, int32_t Start) {
    if (cursor_ >= cursorEnd_ || LineText != cursorText_ || Src != cursorSrc_) return nullptr;
    const StreamItem* item = cursor_;
    if (item->start != static_cast<uint32_t>(Start)) return nullptr;
    ++cursor_;
    return item;
  }
  // The next item of the line at the cursor, when a reading from column Pos
  // of the text at LineText would reach it by skipping blanks only; the
  // cursor stays until advance().
  //
  // The text alone decides, not the source it is read as: the cursor's
  // items are those of the text at cursorText_, which stays the same
  // characters while the stream holds its lines (no other text can take its
  // address), and what an item reads as follows from those characters and
  // the context it records, never from the source. So the reader's source
  // is not compared here, once per item; where the source matters (the
  // line after this one, keeping items, finding a line) it is compared.
  const StreamItem* peekFrom(const char* LineText, int32_t Pos) const {
    if (cursor_ >= cursorEnd_ || LineText != cursorText_) return nullptr;
    const StreamItem* item = cursor_;
    if (static_cast<uint32_t>(Pos) < item->lead || static_cast<uint32_t>(Pos) > item->start)
      return nullptr;
    return item;
  }
  void advance() { ++cursor_; }
  // The item after Item (one peekFrom or peekAfter gave) on the cursor's
  // line, when a reading from the column after Item would reach it by
  // skipping blanks only: what peekFrom gives once Item is handed over.
  const StreamItem* peekAfter(const StreamItem& Item) const {
    // A line's items lie together in one block, so the next is beside it.
    const StreamItem* next = &Item + 1;
    if (next >= cursorEnd_) return nullptr;
    if (Item.end < next->lead || Item.end > next->start) return nullptr;
    return next;
  }
  // Whether Item can be handed over under keyword context Mask without
  // testing any live state: it was read under Mask and is neither an
  // identifier, a line or source end, a terminator, a number that a RADIX
  // changes, a literal that the escapes change, nor a [[ ]] switch.
  static bool handedOverPlain(const StreamItem& Item, uint8_t Mask) {
    uint16_t key;
    std::memcpy(&key, &Item.mask, sizeof key);
    return key == Mask;
  }
  // Points the cursor at the item of the line entered last that a reading
  // from column Pos reaches by skipping blanks only, and returns it (the
  // cursor stays on it until advance()); nullptr when there is none.
  const StreamItem* locate(int32_t Pos) {
    const auto pos = static_cast<uint32_t>(Pos);
    // A position reaches one item at most (the blanks before an item and its
    // first column), so the cursor's item, when it is reached, is the one.
    // The cursor lies among the entered line's items (or is none).
    if (cursor_ < cursorEnd_ && pos <= cursor_->start && pos >= cursor_->lead) return cursor_;
    const auto [first, end] = enteredItems();
    for (const StreamItem* item = first; item < end; ++item) {
      if (pos <= item->start && pos >= item->lead) {
        cursor_ = item;
        cursorEnd_ = end;
        return item;
      }
    }
    return nullptr;
  }
  // Points the cursor at the first item of line LineIndex (0-based) of
  // Lines, the lines of source Src. Items are kept for one set of lines a
  // source, held here so that no other text can take their place in memory:
  // other lines make the source forget its items.
  void enterLine(int32_t Src, const std::shared_ptr<const std::vector<std::string>>& Lines,
                 int32_t LineIndex) {
    if (!holds(Src, Lines.get())) adopt(Src, Lines);
    enterHeldLine(Src, (*Lines)[static_cast<std::size_t>(LineIndex)].data(), LineIndex);
  }
  // Whether Lines are the lines source Src keeps its items for.
  bool holds(int32_t Src, const std::vector<std::string>* Lines) const {
    return owners_[static_cast<std::size_t>(Src)].get() == Lines;
  }
  // enterLine for a source that holds(Src, its lines), LineText being the
  // text of line LineIndex.
  void enterHeldLine(int32_t Src, const char* LineText, int32_t LineIndex) {
    enterLineOf(Src, held_[static_cast<std::size_t>(Src)], LineText,
                static_cast<uint32_t>(LineIndex));
  }
  // Line LineIndex (0-based) of Lines, the lines of source Src, entered as
  // enterHeldLine enters it, when the source holds Lines and that line is
  // not empty: its text, or nullptr (nothing changed) otherwise. A line end
  // is mostly this, whatever line the cursor follows (the one ending, or
  // another one when the line end comes right after a restored position):
  // the source is looked up once, for the lines it holds and their index
  // entries together (see HeldSource). (A negative index, as unsigned, is
  // past any source's lines.)
  const std::string* enterSourceLine(int32_t Src, const std::vector<std::string>* Lines,
                                     int32_t LineIndex) {
    const HeldSource& held = held_[static_cast<std::size_t>(Src)];
    const auto index = static_cast<uint32_t>(LineIndex);
    if (held.owner != Lines || index >= held.lineCount) return nullptr;
    const std::string& text = held.lines[index];
    if (text.empty()) return nullptr;
    enterLineOf(Src, held, text.data(), index);
    return &text;
  }
  // The lines the cursor followed before restored positions moved it (see
  // leaveLine): a parameter's use goes to its argument's line and back, the
  // body's first line is entered again at each call, so going back into
  // such a line takes a few comparisons, and the cursor keeps where it was
  // there, so that the item the reading resumes at is, mostly, the one it
  // points at. A line is remembered with its text's address, which no other
  // text can take while the source holds its lines; forget drops them all.
  //
  // Remembers the line the cursor follows (when it follows one), in the
  // place of the one remembered longest unless it is remembered already.
  void leaveLine() {
    if (cursorText_ == nullptr) return;
    const Cursor left{cursor_, cursorEnd_, cursorText_, cursorSrc_, cursorLine_};
    for (Cursor& kept : back_) {
      if (kept.text == cursorText_ && kept.src == cursorSrc_) {
        kept = left;
        return;
      }
    }
    back_[backNext_] = left;
    backNext_ ^= 1;
  }
  // Moves the cursor to a line leaveLine remembered, when it is line
  // LineIndex of source Src, with text LineText of Length characters, and
  // remembers the line the cursor leaves; false otherwise. The line is
  // entered as enterHeldLine enters it, but for the cursor itself (see
  // locate and find).
  bool reenter(int32_t Src, const char* LineText, std::size_t Length, int32_t LineIndex) {
    std::size_t slot = 0;
    while (back_[slot].text != LineText || back_[slot].src != Src ||
           back_[slot].line != LineIndex) {
      if (++slot == back_.size()) return false;
    }
    const auto src = static_cast<std::size_t>(Src);
    const auto index = static_cast<std::size_t>(LineIndex);
    if ((*owners_[src])[index].size() != Length) return false;
    const Cursor to = back_[slot];
    // The line left takes the other place: a use of a parameter and its
    // return go to and fro between the two.
    back_[slot ^ 1] = Cursor{cursor_, cursorEnd_, cursorText_, cursorSrc_, cursorLine_};
    backNext_ = slot;
    cursorText_ = LineText;
    cursorSrc_ = Src;
    cursorLine_ = LineIndex;
    appendEnd_ = 0;
    const std::vector<LineRecord>& lines = lines_[src];
    if (index < lines.size() && lines[index].count != 0) {
      const StreamItem* first = &itemAt(lines[index].first);
      const StreamItem* end = first + lines[index].count;
      // The remembered place holds while the line has kept nothing since.
      cursor_ = to.end == end && to.item != nullptr && to.item != end ? to.item : first;
      cursorEnd_ = end;
      fresh_ = false;
    } else {
      cursor_ = cursorEnd_ = nullptr;
      fresh_ = true;
    }
    return true;
  }
  // The cursor standing on Item, an item of the line the cursor follows (or
  // nullptr), to be resumed later. A line whose items end where the next
  // kept item goes may take more (and be moved into a new block): its
  // cursor is not saved. Any other line's items stay as they are, where
  // they are, until the stream forgets them, which ends the epoch.
  TKeptCursor cursorAt(const StreamItem* Item) const {
    return {cursorEnd_ == fill_ ? nullptr : Item,
            cursorEnd_,
            cursorText_,
            cursorSrc_,
            cursorLine_,
            epoch_};
  }
  TKeptCursor cursorHere() const { return cursorAt(cursor_); }
  // Puts the cursor back as Saved has it, where a reading from column Pos of
  // line LineIndex of source Src (text LineText of Length characters) is to
  // go on and the cursor follows another line: true when Saved holds, that
  // is, when the line is entered as reenter or enterHeldLine would enter it
  // and the item is the one locate (or, after the blanks, find) would give,
  // and no other item of a line stands in the way; false, changing nothing,
  // otherwise. Within Saved's epoch its line and items are as they were
  // when it was taken (see cursorAt), so Saved.item is the item locate
  // would find when the position reaches it, and a real item (not a line
  // end) lies within the line, whose whole text the reading has.
  bool resume(const TKeptCursor& Saved, int32_t Src, const char* LineText, std::size_t Length,
              int32_t LineIndex, int32_t Pos) {
    if (!resumable(Saved, Src, LineText, Length, LineIndex, Pos)) return false;
    resumeAt(Saved);
    return true;
  }
  // Whether resume takes Saved for the reading it is given, leaving the
  // cursor as it is. Within Saved's epoch the answer stays the same for the
  // same reading: the item, its line and the sources' lines are as they
  // were, so a caller that asked once may then go by the answer alone.
  bool resumable(const TKeptCursor& Saved, int32_t Src, const char* LineText, std::size_t Length,
                 int32_t LineIndex, int32_t Pos) const {
    if (Saved.epoch != epoch_ || Saved.text != LineText || Saved.src != Src ||
        Saved.line != LineIndex || Saved.item == nullptr)
      return false;
    if (Saved.item >= Saved.end) return false;
    const auto index = static_cast<std::size_t>(LineIndex);
    const std::vector<std::string>* owner = owners_[static_cast<std::size_t>(Src)].get();
    if (!owner || index >= owner->size() || (*owner)[index].size() != Length) return false;
    const StreamItem& item = *Saved.item;
    const auto pos = static_cast<uint32_t>(Pos);
    // A line end is left to the reading: it may load the next line first.
    return pos >= item.lead && pos <= item.start && item.kind != I_EOL && item.kind != I_Null;
  }
  // Puts the cursor where Saved has it, for a reading resumable took Saved
  // for in the current epoch, on another line than the cursor's.
  void resumeAt(const TKeptCursor& Saved) {
    // The line left is remembered as reenter would remember it: the
    // invoking line the arguments are read in is entered again at the
    // expansion's end.
    leaveLine();
    cursor_ = Saved.item;
    cursorEnd_ = Saved.end;
    cursorText_ = Saved.text;
    cursorSrc_ = Saved.src;
    cursorLine_ = Saved.line;
    appendEnd_ = 0;
    fresh_ = false;
  }
  // The line entered last, when its text is LineText of source Src; else -1.
  int32_t enteredLine(int32_t Src, const char* LineText) const {
    return LineText == cursorText_ && Src == cursorSrc_ ? cursorLine_ : -1;
  }
  // The item kept at column Start of the line entered last, or nullptr; the
  // cursor moves to the item after it.
  const StreamItem* find(int32_t Start) {
    // A line first read now has nothing kept from where its reading got to.
    if (fresh_ && static_cast<uint32_t>(Start) >= appendEnd_) return nullptr;
    // No two items of a line start at one column: the cursor's item, when
    // it starts there, is the one.
    if (cursor_ < cursorEnd_ && cursor_->start == static_cast<uint32_t>(Start)) return cursor_++;
    const auto [first, end] = enteredItems();
    for (const StreamItem* item = first; item < end; ++item) {
      if (item->start == static_cast<uint32_t>(Start)) {
        cursor_ = item + 1;
        cursorEnd_ = end;
        return item;
      }
    }
    return nullptr;
  }
  // The item's text; LineText is the text of its line (most items' texts
  // are their own characters there).
  const char* textOf(const StreamItem& Item, const char* LineText) const {
    if (Item.flags & StreamItem::kLineText) [[likely]]
      return LineText + (Item.start - 1);
    return pooledText(Item);
  }
  // The number or token the item's reading set (its kSetsNumber or
  // kSetsToken flag tells which).
  uint32_t valueOf(const StreamItem& Item) const {
    if (Item.flags & StreamItem::kLineText) [[likely]]
      return Item.value;
    return pooledValue(Item);
  }
  // What handing the kept item over depends on (see StreamItem::gate), from
  // what it reads as; set by whoever keeps an item.
  static uint8_t gateOf(const StreamItem& Item, std::string_view Text) {
    uint8_t gate = Item.flags & (StreamItem::kGateRadix | StreamItem::kGateLiteral |
                                 StreamItem::kGateTerminator);
    if (Item.kind == I_Ident) {
      gate |= StreamItem::kGateIdentifier;
    } else if (Item.kind == I_EOL || Item.kind == I_Null) {
      gate |= StreamItem::kGateLineEnd;
    } else if (Item.kind == I_Char && Text.size() == 2 && Text[0] == Text[1] &&
               (Text[0] == '[' || Text[0] == ']')) {
      gate |= StreamItem::kGateSwitch;
    }
    return gate;
  }
  // Keeps Item as the next item of line LineIndex (0-based) of source Src,
  // if the line is the one kept last or has nothing kept yet; false, keeping
  // nothing, otherwise. Item comes filled in but for its value: Value (the
  // number or token its flags say it sets, else 0) goes into it when its
  // kLineText flag says its text is its own in the line, else into the
  // pool, before Text.
  //
  // A line's items are kept one after another, so the line being kept is
  // remembered (keepLine_): its index entry is found, and the source given
  // room for it, once per line rather than once per item. Only a line that
  // may take items is remembered, and it stays one until another line takes
  // one (it then is the one remembered) or the entries move or go.
  [[gnu::always_inline]] bool keep(int32_t Src, int32_t LineIndex, StreamItem Item, uint32_t Value,
                                   std::string_view Text) {
    LineRecord* line = keepLine_;
    if (LineIndex != keepIndex_ || Src != keepSrc_) {
      line = keepingLine(Src, LineIndex);
      if (!line) return false;
    } else if (line->count == UINT16_MAX) {
      return false;
    }
    if (!placeValue(Item, Value, Text)) return false;
    if (fill_ == fillEnd_ && !newItemBlock(*line)) return false;
    if (LineIndex == cursorLine_ && Src == cursorSrc_) {
      // Past the kept item: nothing of the line is replayed until it is
      // entered again.
      cursor_ = cursorEnd_ = nullptr;
      appendEnd_ = std::max<uint32_t>(appendEnd_, Item.end);
    }
    if (line->count == 0) line->first = itemCount_;
    ++line->count;
    ++itemCount_;
    *fill_++ = Item;
    return true;
  }

  // Reading ahead. The first reading of a line would keep its items one by
  // one, each as the parser asks for it; once an item is kept into the line
  // the cursor follows, which had nothing kept when it was entered and has
  // nothing kept past that item, the reader may read the rest of the line
  // at once (the items that depend on nothing the replay's gates do not
  // test), keep those items here and have the cursor point at the first, so
  // that the parser's next readings in the line are handed over as in the
  // later passes.
  //
  // Whether the line the cursor follows is such a line from column Start on
  // (its items being kept in the order they are read, none kept then starts
  // at or past the end of the last).
  bool freshFrom(int32_t Start) const {
    return fresh_ && static_cast<uint32_t>(Start) >= appendEnd_;
  }
  // Where the items read ahead go, in line LineIndex of source Src (the
  // line the cursor follows, freshFrom where they begin): room for at
  // most Count items after the line's, when the line may take items as keep
  // would take them (Count is lowered to what the block and the line can
  // still take, perhaps none), written there whole by the reader and then
  // kept by keepAhead. Writing them in place leaves the stream's own fields
  // out of the reader's loop.
  StreamItem* roomAhead(int32_t Src, int32_t LineIndex, uint32_t& Count) {
    LineRecord* line = keepLine_;
    if (LineIndex != keepIndex_ || Src != keepSrc_) line = keepingLine(Src, LineIndex);
    if (!line || (fill_ == fillEnd_ && !newItemBlock(*line))) {
      Count = 0;
      return nullptr;
    }
    const auto block = static_cast<uint32_t>(fillEnd_ - fill_);
    const uint32_t left = UINT16_MAX - line->count;
    Count = std::min({Count, block, left});
    return fill_;
  }
  // Puts the value of Item, an item written into roomAhead's room, in the
  // pool with Text, as keep would for an item whose text is not its own in
  // the line; false when the pool can take no more.
  bool poolAhead(StreamItem& Item, uint32_t Value, std::string_view Text) {
    return placeValue(Item, Value, Text);
  }
  // Keeps the first Count items (Count > 0) written into roomAhead's room
  // as the line's next ones, and points the cursor at the first of them:
  // they are the next items of the line to be read.
  void keepAhead(uint32_t Count) {
    if (keepLine_->count == 0) keepLine_->first = itemCount_;
    keepLine_->count = static_cast<uint16_t>(keepLine_->count + Count);
    itemCount_ += Count;
    cursor_ = fill_;
    fill_ += Count;
    cursorEnd_ = fill_;
    appendEnd_ = std::max<uint32_t>(appendEnd_, (fill_ - 1)->end);
  }
  // The items kept for line LineIndex (0-based) of source Src, in the
  // order they were kept (for tests).
  std::span<const StreamItem> lineItems(int32_t Src, int32_t LineIndex) const {
    const std::vector<LineRecord>& lines = lines_[static_cast<std::size_t>(Src)];
    if (static_cast<std::size_t>(LineIndex) >= lines.size()) return {};
    const LineRecord& line = lines[static_cast<std::size_t>(LineIndex)];
    if (line.count == 0) return {};
    return {&itemAt(line.first), line.count};
  }

  // The lines of every source held: the measure of an assembly's size by
  // which its item blocks, and the memory image's cells, are worth large
  // pages (about a tenth of a block's items, or some twenty thousand).
  uint64_t heldLineCount() const {
    uint64_t n = 0;
    for (const HeldSource& h : held_) n += h.lineCount;
    return n;
  }
  static constexpr uint64_t kLargePageLines = 2000;

  void forget(int32_t Src) {
    forgetKeepLine();
    lines_[static_cast<std::size_t>(Src)].clear();
    owners_[static_cast<std::size_t>(Src)].reset();
    held_[static_cast<std::size_t>(Src)] = {};
    resetCursor();
  }
  void forgetAll() {
    for (auto& lines : lines_) std::vector<LineRecord>().swap(lines);
    for (auto& owner : owners_) owner.reset();
    held_ = {};
    std::vector<LargePageArray<StreamItem>>().swap(itemBlocks_);
    std::vector<std::unique_ptr<char[]>>().swap(poolBlocks_);
    itemCount_ = 0;
    fill_ = fillEnd_ = nullptr;
    largeBlock_ = false;
    poolUsed_ = kPoolBlock;
    forgetKeepLine();
    resetCursor();
  }
  // Line texts may go: the cursor must not match a new line at the address
  // of an old one.
  void resetCursor() {
    cursor_ = cursorEnd_ = nullptr;
    cursorText_ = nullptr;
    cursorSrc_ = cursorLine_ = -1;
    fresh_ = false;
    appendEnd_ = 0;
    back_ = {};
    backNext_ = 0;
    ++epoch_;
  }

 private:
  // Items by their number: blocks of kItemBlock, a line's items in one.
  static constexpr uint32_t kItemShift = 17;
  static constexpr uint32_t kItemBlock = uint32_t{1} << kItemShift;
  static_assert(kItemBlock > UINT16_MAX, "a line's items fit in one block");
  static constexpr uint32_t kMaxItemBlocks = UINT32_MAX >> kItemShift;
  // The text pool: blocks of kPoolBlock characters, an entry in one; an
  // entry's place is its block's number times kPoolBlock plus its offset.
  static constexpr std::size_t kValueSize = sizeof(uint32_t);
  static constexpr uint32_t kPoolBlock = 1 << 16;
  static_assert(kPoolBlock >= kValueSize + kMaxText, "an entry fits in one block");
  static constexpr std::size_t kMaxPoolBlocks = UINT32_MAX / kPoolBlock;

  // The items of the line entered last; empty when it has none kept.
  struct ItemRange {
    const StreamItem* first = nullptr;
    const StreamItem* end = nullptr;
  };
  [[gnu::always_inline]] ItemRange enteredItems() const {
    const std::vector<LineRecord>& lines = lines_[static_cast<std::size_t>(cursorSrc_)];
    if (static_cast<std::size_t>(cursorLine_) >= lines.size()) return {};
    const LineRecord& line = lines[static_cast<std::size_t>(cursorLine_)];
    const StreamItem* first = line.count == 0 ? nullptr : &itemAt(line.first);
    return {first, first + line.count};
  }
  // A cursor on a line left (see leaveLine), without a saved cursor's
  // epoch: 32 bytes, two vector moves a copy, on the way in and out of
  // every macro body and argument.
  using Cursor = TLineCursor;
  static_assert(sizeof(Cursor) == 32, "a line left is copied as two 16-byte moves");
  struct LineRecord {
    uint32_t first = 0;
    uint16_t count = 0;
  };
  // What a source holds, as one entry: its lines (held in owners_) and
  // their index entries (lines_), so that entering a line, and the line
  // after it at a line end, look the source up once. Set by adopt, forget,
  // makeRoom and forgetAll, the only writers of owners_ and lines_.
  struct HeldSource {
    const std::vector<std::string>* owner = nullptr;  // owners_'s, or nullptr
    const std::string* lines = nullptr;
    const LineRecord* records = nullptr;
    uint32_t lineCount = 0;
    uint32_t recordCount = 0;
  };
  // enterHeldLine's body; Held is what source Src holds.
  [[gnu::always_inline]] void enterLineOf(int32_t Src, const HeldSource& Held, const char* LineText,
                                          uint32_t LineIndex) {
    // The line's items are found before the cursor is written: the stores
    // would otherwise make the compiler load the entries again.
    const StreamItem* first = nullptr;
    uint16_t count = 0;
    if (LineIndex < Held.recordCount) {
      const LineRecord& line = Held.records[LineIndex];
      count = line.count;
      // A line with nothing kept has no block to point into.
      if (count != 0) first = &itemAt(line.first);
    }
    cursorText_ = LineText;
    cursorSrc_ = Src;
    cursorLine_ = static_cast<int32_t>(LineIndex);
    appendEnd_ = 0;
    cursor_ = first;
    cursorEnd_ = first + count;
    fresh_ = count == 0;
  }

  StreamItem& itemAt(uint32_t Index) const {
    return itemBlocks_[Index >> kItemShift][Index & (kItemBlock - 1)];
  }
  char* poolAt(uint32_t Place) const {
    return poolBlocks_[Place / kPoolBlock].get() + Place % kPoolBlock;
  }
  // A pooled entry: the item's number or token, then its text.
  const char* pooledText(const StreamItem& Item) const { return poolAt(Item.value) + kValueSize; }
  uint32_t pooledValue(const StreamItem& Item) const {
    uint32_t value;
    std::memcpy(&value, poolAt(Item.value), kValueSize);
    return value;
  }
  // Puts Value into Item, or Value and Text into the pool and their place
  // into Item (see keep); false when the pool can take no more.
  [[gnu::always_inline]] bool placeValue(StreamItem& Item, uint32_t Value, std::string_view Text) {
    if (Item.flags & StreamItem::kLineText) {
      Item.value = Value;
      return true;
    }
    const std::size_t size = kValueSize + Text.size();
    if (size > kPoolBlock - poolUsed_) {
      if (poolBlocks_.size() >= kMaxPoolBlocks) return false;
      poolBlocks_.emplace_back(new char[kPoolBlock]);
      poolUsed_ = 0;
    }
    Item.value = static_cast<uint32_t>((poolBlocks_.size() - 1) * kPoolBlock + poolUsed_);
    char* entry = poolBlocks_.back().get() + poolUsed_;
    std::memcpy(entry, &Value, kValueSize);
    std::memcpy(entry + kValueSize, Text.data(), Text.size());
    poolUsed_ += static_cast<uint32_t>(size);
    return true;
  }
  // Starts a new block of items for the next item, of Line; the items Line
  // has kept so far move into it, so that a line's items lie together (the
  // old copies stay where they were, unchanged, for a cursor on them). The
  // block is of large pages once the sources held are big enough to fill
  // a good part of one.
  [[gnu::noinline]] bool newItemBlock(LineRecord& Line) {
    if (itemBlocks_.size() >= kMaxItemBlocks) return false;
    largeBlock_ = heldLineCount() >= kLargePageLines;
    itemBlocks_.push_back(makeLargePageArray<StreamItem>(kItemBlock, largeBlock_));
    const auto base = static_cast<uint32_t>((itemBlocks_.size() - 1) << kItemShift);
    if (Line.count != 0) {
      std::memcpy(&itemAt(base), &itemAt(Line.first), Line.count * sizeof(StreamItem));
      Line.first = base;
    }
    itemCount_ = base + Line.count;
    fill_ = &itemAt(itemCount_);
    fillEnd_ = &itemAt(base) + kItemBlock;
    return true;
  }
  // The index entry of line LineIndex of source Src, made room for, when
  // the line may take the next item; it becomes the line being kept.
  [[gnu::always_inline]] LineRecord* keepingLine(int32_t Src, int32_t LineIndex) {
    std::vector<LineRecord>& lines = lines_[static_cast<std::size_t>(Src)];
    if (static_cast<std::size_t>(LineIndex) >= lines.size() && !makeRoom(Src, LineIndex))
      return nullptr;
    LineRecord& line = lines[static_cast<std::size_t>(LineIndex)];
    if (line.count != 0 && (line.first + line.count != itemCount_ || line.count == UINT16_MAX))
      return nullptr;
    keepLine_ = &line;
    keepSrc_ = Src;
    keepIndex_ = LineIndex;
    return &line;
  }
  // Room for all the lines source Src holds, made when it first keeps;
  // false when LineIndex is not one of them.
  [[gnu::noinline]] bool makeRoom(int32_t Src, int32_t LineIndex) {
    const std::vector<std::string>* owner = owners_[static_cast<std::size_t>(Src)].get();
    if (!owner || static_cast<std::size_t>(LineIndex) >= owner->size()) return false;
    std::vector<LineRecord>& lines = lines_[static_cast<std::size_t>(Src)];
    lines.resize(owner->size());
    HeldSource& held = held_[static_cast<std::size_t>(Src)];
    held.records = lines.data();
    held.recordCount = static_cast<uint32_t>(lines.size());
    return true;
  }
  void forgetKeepLine() {
    keepLine_ = nullptr;
    keepSrc_ = keepIndex_ = -1;
  }
  // Out of line: the shared pointer's copy is not on every line's way.
  [[gnu::noinline]] void adopt(int32_t Src,
                               const std::shared_ptr<const std::vector<std::string>>& Lines) {
    forget(Src);
    owners_[static_cast<std::size_t>(Src)] = Lines;
    held_[static_cast<std::size_t>(Src)].owner = Lines.get();
    held_[static_cast<std::size_t>(Src)].lines = Lines->data();
    held_[static_cast<std::size_t>(Src)].lineCount = static_cast<uint32_t>(Lines->size());
    // A main source that includes the big ones starts a block of small
    // pages; once the sources held are worth large pages, that block ends
    // here (its untouched rest costs nothing) and the next item starts a
    // block of large ones, as at any block's end.
    if (fill_ && !largeBlock_ && heldLineCount() >= kLargePageLines) fillEnd_ = fill_;
  }
  std::array<std::vector<LineRecord>, 256> lines_;
  std::array<std::shared_ptr<const std::vector<std::string>>, 256> owners_;
  std::array<HeldSource, 256> held_{};
  std::vector<LargePageArray<StreamItem>> itemBlocks_;
  uint32_t itemCount_ = 0;         // the number of the next item kept
  StreamItem* fill_ = nullptr;     // where it goes
  StreamItem* fillEnd_ = nullptr;  // the end of the last block
  bool largeBlock_ = false;        // the last block is of large pages
  std::vector<std::unique_ptr<char[]>> poolBlocks_;
  uint32_t poolUsed_ = kPoolBlock;  // in the last pool block
  const StreamItem* cursor_ = nullptr;
  const StreamItem* cursorEnd_ = nullptr;
  const char* cursorText_ = nullptr;
  int32_t cursorSrc_ = -1;
  int32_t cursorLine_ = -1;
  // The entered line had nothing kept when entered; appendEnd_ is the
  // column after the items kept into it since.
  bool fresh_ = false;
  uint32_t appendEnd_ = 0;
  // The line being kept (see keep).
  LineRecord* keepLine_ = nullptr;
  int32_t keepSrc_ = -1;
  int32_t keepIndex_ = -1;
  std::array<Cursor, 2> back_{};
  std::size_t backNext_ = 0;  // the place leaveLine fills next
  // Counts the cursor's resets (every forget is one): a saved cursor holds
  // only within the epoch it was taken in (see resume).
  uint32_t epoch_ = 0;
};

}  // namespace tarn
