#pragma once
// The symbol table as text: the listing that the symbol tab, EXPORT_SYM files
// and the disassembler's label files show, and the map files of OUTPUT_MAP.
#include <cstdint>
#include <string>
#include <vector>

namespace tarn {

class Assembly;
class Memo;

// Bits of the listing's options word.
inline constexpr uint32_t kSymValueFormatMask =
    0x3;  // 0 "EQU $"+hex, 1 "$"+hex, 2 "EQU "+dec, 3 dec
inline constexpr uint32_t kSymListIntegers = 0x4;
inline constexpr uint32_t kSymListFloats = 0x8;
inline constexpr uint32_t kSymListStrings = 0x10;
inline constexpr uint32_t kSymListLocalLabels = 0x20;
inline constexpr uint32_t kSymListSegments = 0x40;
inline constexpr uint32_t kSymListLabels = 0x80;
inline constexpr uint32_t kSymListVariables = 0x100;
inline constexpr uint32_t kSymListMacros = 0x200;
inline constexpr uint32_t kSymListAnonProcs = 0x400;
inline constexpr uint32_t kSymListInternal = 0x1000;
inline constexpr uint32_t kSymVariablesForm = 0x2000;
inline constexpr uint32_t kSymDisassemblerForm = 0x4000;
inline constexpr uint32_t kSymSort = 0x8000;
inline constexpr uint32_t kSymValueFirst = 0x10000;
inline constexpr uint32_t kSymHex8 = 0x20000;
inline constexpr uint32_t kSymUnreferenced = 0x100000;
// What the symbol tab lists when no EXPORT_SYM chose otherwise.
inline constexpr uint32_t kSymbolTabDefaultOptions = 0x85FC;

// Replaces Lines with the listing of every symbol that Options selects, in
// the order of the all-symbols chain unless sorting is asked for. Options 0
// only clears.
void ExportSymbols(Assembly& a, std::vector<std::string>& Lines, uint32_t Options);
// The same into a memo, told once when it is filled.
void ExportSymbols(Assembly& a, Memo& Lines, uint32_t Options);

// Replaces Lines with one map line per label and integer constant: value,
// value, kind ("00" label, "01" constant) and the name shortened to MaxLen.
void ExportNextMap(Assembly& a, std::vector<std::string>& Lines, uint32_t MaxLen);

}  // namespace tarn
