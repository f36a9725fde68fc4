// The generated sources of the assembler benchmarks, in the dialects of the
// assemblers they are compared with: the flat shape of instructions, labels,
// expressions and data, and the macro shape of macro calls, REPTs and
// procedures in INCLUDEd parts. Used by asm_bench and by bench_sources,
// which writes them for the build's profile-guided optimisation.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tarn::bench {

// The three dialects differ only in the spelling of two operators and in
// how the counter goes back to the base: GNU as cannot move .org backwards,
// so each region becomes a section of its own.
enum class Dialect { Tarn, Pasmo, Gas };

inline std::vector<std::string> generateSource(int lines, Dialect d = Dialect::Tarn) {
  const std::string andOp = d == Dialect::Pasmo ? " AND " : " & ";
  const std::string modOp = d == Dialect::Pasmo ? " MOD " : " % ";
  int region = 0;
  auto rebase = [&] {
    return d == Dialect::Gas ? "        .section .r" + std::to_string(region++)
                             : std::string("        org BASE");
  };
  std::vector<std::string> src;
  src.reserve(static_cast<size_t>(lines) + 16);
  src.push_back("; generated benchmark source");
  src.push_back("BASE    equ 0x4000");
  src.push_back("COUNT   equ 17");
  src.push_back(rebase());
  // Blocks of 16 lines; each block stays well inside 64 KB over the whole
  // source by re-ORGing every 1024 blocks.
  int block = 0;
  while (static_cast<int>(src.size()) < lines) {
    const std::string n = std::to_string(block);
    if (block % 1024 == 0) src.push_back(rebase());
    src.push_back("blk" + n + ":  ld a, 0xFF" + andOp + "(COUNT * 3 + " + n + ")");
    src.push_back("        ld hl, blk" + n + " + 4");
    src.push_back("        add a, b");
    src.push_back("        ld (ix + 5), a");
    src.push_back("        jr nz, blk" + n);
    src.push_back("        djnz fwd" + n);
    src.push_back("        call blk" + n);
    src.push_back("        push bc");
    src.push_back("        pop de");
    src.push_back("        inc hl");
    src.push_back("fwd" + n + ":  sub COUNT" + modOp + "5");
    src.push_back("        db 1, 2, 3, \"txt\", COUNT");
    src.push_back("        dw blk" + n + ", fwd" + n + " - blk" + n);
    src.push_back("        cp 0x20");
    src.push_back("        xor a ; comment");
    src.push_back("        ret z");
    ++block;
  }
  return src;
}

inline void writeLines(const std::filesystem::path& file, const std::vector<std::string>& lines) {
  std::ofstream out(file);
  for (const auto& l : lines) out << l << '\n';
}

// A generated program: the main source first, then the files it includes,
// each under the full path its INCLUDE names.
struct SourceFile {
  std::filesystem::path path;
  std::vector<std::string> lines;
};
using Program = std::vector<SourceFile>;

inline Program flatProgram(int lines, Dialect d, const std::filesystem::path& dir) {
  return {{dir / "bench.asm", generateSource(lines, d)}};
}

// The second shape, as macro-heavy game sources are written: a macro file
// and parts of procedures, all included by the main source; each procedure
// invokes the macro once and 28 times more from a REPT, and loops on a
// label of its own (local to the procedure, or a numbered label for GNU
// as). Some ten statements are assembled for every line read.
inline Program macroProgram(int lines, Dialect d, const std::filesystem::path& dir) {
  constexpr int kPartCount = 10;
  constexpr int kBlockLines = 12;
  constexpr int kBlocksPerOrg = 256;  // 154 bytes each
  const bool gas = d == Dialect::Gas, pasmo = d == Dialect::Pasmo;
  auto include = [&](const std::filesystem::path& file) {
    return std::string(gas ? "        .include \"" : "        include \"") + file.string() + "\"";
  };
  Program program(1);
  SourceFile macros{dir / "mix.asm", {}};
  if (gas) {
    macros.lines = {".macro mix val", "        ld a, 0xFF & (\\val)"};
  } else if (pasmo) {
    macros.lines = {"mix     MACRO val", "        ld a, 0xFF AND (val)"};
  } else {
    macros.lines = {"mix     macro(val)", "        ld a, 0xFF & (val)"};
  }
  for (const char* l : {"        add a, b", "        ld (hl), a", "        inc hl"})
    macros.lines.push_back(l);
  macros.lines.push_back(gas ? ".endm" : pasmo ? "        ENDM" : "        endm");
  std::vector<std::string> main;
  main.push_back("; generated benchmark source: macros, REPT, procedures and INCLUDE");
  if (!gas) main.push_back("        org 0x4000");
  main.push_back(include(macros.path));
  const int blocks = (lines + kBlockLines - 1) / kBlockLines;
  const int perPart = (blocks + kPartCount - 1) / kPartCount;
  int region = 0;
  for (int part = 0; part < kPartCount; ++part) {
    SourceFile file{dir / ("part" + std::to_string(part) + ".asm"), {}};
    for (int b = part * perPart; b < std::min(blocks, (part + 1) * perPart); ++b) {
      const std::string n = std::to_string(b);
      const std::string arg = std::to_string(b & 0x7F);
      auto& l = file.lines;
      if (b % kBlocksPerOrg == 0 && b > 0)
        l.push_back(gas ? "        .section .r" + std::to_string(region++) : "        org 0x4000");
      if (gas) {
        l.push_back("fn" + n + ":");
        l.push_back("        ld b, 3");
        l.push_back("        mix " + arg);
        l.push_back("        .rept 28");
        l.push_back("        mix " + arg + "+1");
        l.push_back("        .endr");
        l.push_back("1:      inc hl");
        l.push_back("        dec c");
        l.push_back("        jr nz, 1b");
        l.push_back("        djnz 1b");
        l.push_back("        ret");
        l.push_back("; end of fn" + n);
      } else if (pasmo) {
        l.push_back("fn" + n + ":   PROC");
        l.push_back("        LOCAL again");
        l.push_back("        ld b, 3");
        l.push_back("        mix " + arg);
        l.push_back("        REPT 28");
        l.push_back("        mix " + arg + "+1");
        l.push_back("        ENDM");
        l.push_back("again:  inc hl");
        l.push_back("        dec c");
        l.push_back("        jr nz, again");
        l.push_back("        djnz again");
        l.push_back("        ret");
        l.push_back("        ENDP");
      } else {
        l.push_back("fn" + n + "     proc");
        l.push_back("        ld b, 3");
        l.push_back("        mix(" + arg + ")");
        l.push_back("        rept 28");
        l.push_back("        mix(" + arg + "+1)");
        l.push_back("        lend");
        l.push_back("again:  inc hl");
        l.push_back("        dec c");
        l.push_back("        jr nz, again");
        l.push_back("        djnz again");
        l.push_back("        ret");
        l.push_back("        pend");
      }
    }
    main.push_back(include(file.path));
    program.push_back(std::move(file));
  }
  program.push_back(std::move(macros));
  program[0] = {dir / "main.asm", std::move(main)};
  return program;
}

// A third shape, for training only: the kind of source a game is, a little
// of nearly everything (every group of instructions, the index registers,
// conditions, equates and expressions, IF, data of every sort, a macro and
// procedures), so that the profile does not take what the two benchmark
// shapes never do for cold. Each block is a procedure of its own names.
inline Program mixedProgram(int lines, const std::filesystem::path& dir) {
  constexpr int kBlocksPerOrg = 96;
  std::vector<std::string> src = {
      "; generated training source: a little of everything",
      "SCREEN  equ 0x4000",
      "ATTRS   equ SCREEN + 6144",
      "SPEED   = 3",
      "fill    macro(dest, count)",
      "        ld hl, dest",
      "        ld bc, count",
      "        ld (hl), 0",
      "        endm",
  };
  for (int b = 0; static_cast<int>(src.size()) < lines; ++b) {
    const std::string n = std::to_string(b);
    auto& l = src;
    if (b % kBlocksPerOrg == 0) l.push_back("        org 0x8000");
    for (const char* line : {
             "p@     proc",
             "        di",
             "        ld sp, 0xFF00",
             "        fill(SCREEN, 6143)",
             "        ld de, SCREEN + 1",
             "        ldir",
             "        ld a, (data@)",
             "        ld (store@), a",
             "        ld hl, (table@)",
             "        ld (table@ + 2), hl",
             "        ld ix, table@",
             "        ld iy, data@",
             "        ld a, (ix + 3)",
             "        ld (iy - 2), a",
             "        ld (ix + 1), 0x55",
             "        ex de, hl",
             "        ex af, af'",
             "        exx",
             "        push ix",
             "        pop iy",
             "        bit 3, a",
             "        set 7, (hl)",
             "        res 0, (ix + 4)",
             "        rlca",
             "        rra",
             "        sla b",
             "        srl c",
             "        rl d",
             "        rr e",
             "        and 0x0F",
             "        or b",
             "        xor c",
             "        cp 10",
             "        adc a, d",
             "        sbc hl, de",
             "        add hl, bc",
             "        add ix, de",
             "        inc (hl)",
             "        dec (iy + 1)",
             "        neg",
             "        cpl",
             "        scf",
             "        ccf",
             "        out (0xFE), a",
             "        in a, (0xFE)",
             "        in b, (c)",
             "        ld a, i",
             "        im 1",
             "        ei",
             "again:  jp nz, again",
             "        jp (hl)",
             "        call z, sub@",
             "        ret nc",
             "        rst 0x38",
             "        halt",
             "sub@    push af",
             "        if SPEED > 2",
             "        ld a, SPEED * 2",
             "        else",
             "        ld a, 1",
             "        endif",
             "        pop af",
             "        ret",
             "data@:  db 1, 2, 3, \"text\", 0",
             "        defb 0xFF, 'A', SPEED << 2",
             "        dw p@, sub@, 0x1234",
             "        defw data@ - p@",
             "store@: ds 4",
             "table@: defs 8, 0",
             "msg@    defm \"Hello\"",
             "        pend",
         }) {
      std::string text = line;
      for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, n);
      l.push_back(std::move(text));
    }
  }
  return {{dir / "mixed.asm", std::move(src)}};
}

}  // namespace tarn::bench
