/*
 * Supplies the highlighted words, enters them in two tries and classifies a piece of a source
 * line. The identifier lookup finds nothing until fillTries has run, directly or through
 * LoadEditorDefinitionTables; the operator lookup works from constant tables and needs no
 * preparation. Both classifiers take the whole line with a 1-based position and answer through
 * Size and Code, which they write on a match and otherwise leave alone, so the caller clears them
 * first. For identifiers, token set 0 selects the assembler trie and 1 the function language trie.
 */
#include "ide/WordLists.h"

#include "ide/DefaultFiles.h"

#include <algorithm>
#include <cctype>

namespace tarn {

namespace {

// Each word once ("DEFL" and "LDPIRX" were listed twice; entering a word
// again changes nothing).
constexpr const char* kTokens[] = {
    "A",
    "ABS",
    "ACOS",
    "ADC",
    "ADD",
    "AF",
    "AF'",
    "ALIAS",
    "ALIGN",
    "AND",
    "ASIN",
    "ATAN",
    "B",
    "BC",
    "BIT",
    "BITMAP",
    "BRLC",
    "BSLA",
    "BSRA",
    "BSRF",
    "BSRL",
    "C",
    "CALL",
    "CASE",
    "CCF",
    "CCR",
    "CHR",
    "COS",
    "CP",
    "CPD",
    "CPDR",
    "CPI",
    "CPIR",
    "CPL",
    "D",
    "DAA",
    "DB",
    "DBGBREAK",
    "DBGEXIT",
    "DBL",
    "DBLL",
    "DBLW",
    "DBTB",
    "DBX",
    "DBXO",
    "DBXTB",
    "DE",
    "DEC",
    "DEF",
    "DEFAULT",
    "DEFB",
    "DEFF",
    "DEFG",
    "DEFINED",
    "DEFL",
    "DEFLBE",
    "DEFM",
    "DEFS",
    "DEFV",
    "DEFW",
    "DEFWBE",
    "DF",
    "DG",
    "DH",
    "DI",
    "DISP",
    "DISPTO",
    "DJNZ",
    "DL",
    "DS",
    "DUP",
    "DW",
    "E",
    "EDUP",
    "EI",
    "ELIF",
    "ELSE",
    "ELSEIF",
    "EMULATE_SPECTRUM",
    "ENABLED",
    "END",
    "ENDCASE",
    "ENDIF",
    "ENDL",
    "ENDM",
    "ENDMACRO",
    "ENDP",
    "ENDSWITCH",
    "ENDW",
    "ENT",
    "EOR",
    "EQU",
    "EX",
    "EXP",
    "EXPORT_SYM",
    "EXTENDED",
    "EXX",
    "F",
    "FEND",
    "FLT",
    "FOR",
    "FRAC",
    "H",
    "HALT",
    "HIGH",
    "HL",
    "HX",
    "HY",
    "I",
    "IF",
    "IM",
    "IMPORT_BIN",
    "IMPORT_COMPARISON",
    "IMPORT_CPM",
    "IMPORT_HEX",
    "IN",
    "INC",
    "INCLUDE",
    "IND",
    "INDR",
    "INI",
    "INIR",
    "INT",
    "INV",
    "INVBITMAP",
    "IX",
    "IXH",
    "IXL",
    "IY",
    "IYH",
    "IYL",
    "JP",
    "JR",
    "L",
    "LABEL",
    "LD",
    "LDD",
    "LDDR",
    "LDDRX",
    "LDDX",
    "LDI",
    "LDIR",
    "LDIRSCALE",
    "LDIRX",
    "LDIX",
    "LDPIRX",
    "LDWS",
    "LEND",
    "LENGTH",
    "LM",
    "LN",
    "LOCAL",
    "LOG",
    "LOOP",
    "LOW",
    "LOWERCASE",
    "LX",
    "LY",
    "M",
    "MACRO",
    "MALIGN",
    "MALIGNED",
    "MALIGNEND",
    "MEM_CODE",
    "MEM_RO",
    "MEM_ROM",
    "MEM_SMC",
    "MEM_VAR",
    "MEM_VOID",
    "MEM_WO",
    "MEND",
    "MIRROR",
    "MOD",
    "MORSE",
    "MUL",
    "MULTIPASS",
    "NC",
    "NEG",
    "NEXT",
    "NEXTREG",
    "NOFLOW",
    "NOP",
    "NOT",
    "NV",
    "NZ",
    "OPT",
    "OPTIONBOOL",
    "OPTIONFLOAT",
    "OPTIONINT",
    "OPTIONLIST",
    "OPTIONSIZE",
    "OR",
    "ORD",
    "ORG",
    "OTDR",
    "OTIR",
    "OUT",
    "OUTD",
    "OUTI",
    "OUTINB",
    "OUTPUT_BIN",
    "OUTPUT_C",
    "OUTPUT_CPM",
    "OUTPUT_CON",
    "OUTPUT_CON_BLOCK",
    "OUTPUT_CON_DATA",
    "OUTPUT_DB",
    "OUTPUT_DH",
    "OUTPUT_HEX",
    "OUTPUT_INTEL",
    "OUTPUT_LIST",
    "OUTPUT_MAP",
    "OUTPUT_MOTOROLA",
    "OUTPUT_NEX",
    "OUTPUT_NEX_DATA",
    "OUTPUT_NEX_PALETTE",
    "OUTPUT_NEX_SCREEN",
    "OUTPUT_KELO",
    "OUTPUT_SNA",
    "OUTPUT_SREC",
    "OUTPUT_SZX",
    "OUTPUT_TAP",
    "OUTPUT_TAP_AUTO",
    "OUTPUT_TAP_BLOCK",
    "OUTPUT_TEXT",
    "OUTPUT_TZX",
    "OUTPUT_TZX_AUTO",
    "OUTPUT_TZX_BLOCK",
    "OUTPUT_UNIT",
    "OUTPUT_Z80",
    "P",
    "PE",
    "PEND",
    "PIXELAD",
    "PIXELDN",
    "PO",
    "POP",
    "PROC",
    "PROFILE",
    "PUSH",
    "R",
    "REPEAT",
    "REPT",
    "RES",
    "RET",
    "RETI",
    "RETN",
    "RETP",
    "RL",
    "RLA",
    "RLC",
    "RLCA",
    "RLD",
    "ROMAN",
    "ROUND",
    "RR",
    "RRA",
    "RRC",
    "RRCA",
    "RRD",
    "RST",
    "SBC",
    "SCF",
    "SEGMENT",
    "SEND",
    "SET",
    "SETAE",
    "SETPREFIX",
    "SETRADIX",
    "SHL",
    "SHR",
    "SIN",
    "SLA",
    "SLI",
    "SLL",
    "SL1",
    "SP",
    "SQRT",
    "SRA",
    "SRL",
    "STEP",
    "STRICT",
    "STRUCT",
    "SUB",
    "SUM_MEM",
    "SWAPNIB",
    "SWITCH",
    "TAN",
    "TEST",
    "TITLECASE",
    "TO",
    "TOHEX",
    "TOSTR",
    "UNTIL",
    "UPPERCASE",
    "V",
    "VARIABLE",
    "WEND",
    "WHILE",
    "WORD",
    "XH",
    "XL",
    "XOR",
    "XOR_MEM",
    "YH",
    "YL",
    "Z",
    "TARNASSERT",
    "TARNCOMPRESS",
    "TARNCOPYFILE",
    "TARNDATABREAKPOINT",
    "TARNDATAFOLLOWS",
    "TARNDELETEFILE",
    "TARNDISPLAYADDR",
    "TARNEMUCMD",
    "TARNEMUOPT",
    "TARNEMULATE",
    "TARNERROR",
    "TARNERRORHEX",
    "TARNFONT",
    "TARNGETFILELENGTH",
    "TARNHASSTIM",
    "TARNINVOKE",
    "TARNKEYADDR",
    "TARNKEYBIT",
    "TARNKEYMASK",
    "TARNMARKUNUSED",
    "TARNMARKUSED",
    "TARNMEM",
    "TARNMMU",
    "TARNMOVEFILE",
    "TARNOPTION",
    "TARNOUTPUTPASS",
    "TARNOVERRIDE",
    "TARNPAGE",
    "TARNPASS",
    "TARNPALETTE",
    "TARNPRINT",
    "TARNPRINTHEX",
    "TARNPRINTROMAN",
    "TARNRAND",
    "TARNROM",
    "TARNSLEEP",
    "TARNSPRITES",
    "TARNSYNTAXHIGHLIGHT",
    "TARNTIMERSTART",
    "TARNTIMERSTOP",
    "TARNVER",
    "ZPOP",
    "ZPUSH",
    "ZXATTRADDR",
    "ZXPIXELADDR",
    "ZXNEXTMAP",
};

// Words such as "ABS" and "CASE" stand in both lists on purpose: each trie is searched alone, so a
// word shared by the two languages must be entered in both.
constexpr const char* kFunctions[] = {
    "ABS",          "ACOS",       "AND",         "ASIN",       "ATAN",        "BEGIN",
    "CASE",         "CHR",        "COS",         "DEFINED",    "ELIF",        "ELSE",
    "ELSEIF",       "ENABLED",    "END",         "EOR",        "EXP",         "FLT",
    "FOR",          "FRAC",       "FUNCTION",    "HIGH",       "IF",          "INT",
    "INV",          "INVBITMAP",  "LENGTH",      "LN",         "LOG",         "LOW",
    "LOWERCASE",    "MOD",        "MORSE",       "NEXT",       "NOT",         "OR",
    "PRINT",        "PRINTHEX",   "REPEAT",      "RESULT",     "RETURN",      "ROMAN",
    "ROUND",        "SIN",        "SQRT",        "STATIC",     "STEP",        "SWITCH",
    "TAN",          "THEN",       "TITLECASE",   "TO",         "TOHEX",       "TOSTR",
    "UNTIL",        "UPPERCASE",  "VAR",         "WHILE",      "XOR",         "TARNGETFILELENGTH",
    "TARNKEYADDR",  "TARNKEYBIT", "TARNKEYMASK", "TARNMMU",    "TARNPAGE",    "TARNPRINT",
    "TARNPRINTHEX", "TARNRAND",   "TARNROM",     "ZXATTRADDR", "ZXPIXELADDR",
};

// A symbol with the code reported for it. The pair table needs texts of exactly two characters,
// since the whole text is compared; for the single table just the first character is looked at.
struct OperatorToken {
  const char* text;
  // Zero is a real code, that of "<<", so a match has to be recognised by Size and not by Code.
  uint32_t code;
};

// Two-character symbols are tried before single ones. Bits 20-23 give the
// class the tokenizer acts on (1 line comment, 2/3 block comment, 4/5
// nesting, 8/9 token set); bit 18 draws it in the comment colour.
constexpr OperatorToken kPairs[] = {
    {"<<", 0},        {">>", 1},        {"<>", 3},        {">=", 6},
    {"<=", 7},        {"//", 0x140000}, {"/*", 0x240001}, {"*/", 0x340002},
    {"{{", 0x440003}, {"}}", 0x540004}, {"[[", 0x840001}, {"]]", 0x940002},
};
// ";" carries the same code as "//": 0x140000 is class 1 in bits 20-23 plus the colour bit 18. "<"
// and ">" are also the first halves of pairs, which is why this table comes second.
constexpr OperatorToken kSingles[] = {{";", 0x140000}, {"=", 2}, {">", 4}, {"<", 5}};

// Enters two spellings per word, so "LDIR" and "ldir" are found in a case-sensitive trie while
// "Ldir" is not. Characters that are not letters stay as they are: "AF'" gives "AF'" and "af'".
void addBothCases(TStringHashTrie& trie, std::span<const char* const> words) {
  for (const char* word : words) {
    std::string up(word), low(word);
    if (up.empty()) continue;
    // The step through unsigned char is needed because toupper and tolower are undefined for
    // negative values, which a plain char can hold.
    for (char& ch : up) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (char& ch : low) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    trie.Add(up, kKeywordCode);
    trie.Add(low, kKeywordCode);
  }
}

}  // namespace

// The span points at a constant table that lives as long as the program, so callers may keep it.
std::span<const char* const> EditorKeywords() {
  return kTokens;
}
std::span<const char* const> EditorFunctionWords() {
  return kFunctions;
}

EditorWordTables::EditorWordTables() {
  // Set before any word is entered, so that filling and looking up follow the same rule.
  IdentHashTrieZ80.CaseSensitive = true;
  FunctionIdentHashTrieZ80.CaseSensitive = true;
}

bool EditorWordTables::LoadEditorDefinitionTables(const std::string& DataFolder,
                                                  WindowServices* Window) {
  // The outcome is kept aside and returned at the end: the tries are filled from the built-in
  // lists even when a file could not be written, so highlighting does not depend on the data
  // folder.
  const bool written = WriteDefaultEditorFiles(DataFolder, Window);
  fillTries();
  return written;
}

// The tries are not emptied first. A second call enters the same words with the same code.
void EditorWordTables::fillTries() {
  addBothCases(IdentHashTrieZ80, kTokens);
  addBothCases(FunctionIdentHashTrieZ80, kFunctions);
}

// Takes the longest symbol that fits. In "a<<b" at position 2 the pair "<<" gives Size 2 and Code
// 0; with Length 1 the pairs are passed over and "<" gives Size 1 and Code 5.
void EditorWordTables::ClassifyOperatorToken(const std::string& S, int SPosn, int Length,
                                             int TokenSet, int& Size, uint32_t& Code) {
  (void)TokenSet;
  // Position 0 has to be stopped here, because SPosn - 1 would turn into a huge index. Past this
  // line at least one character stands at the position.
  if (SPosn < 1 || static_cast<std::size_t>(SPosn) > S.size()) return;
  const std::size_t at = static_cast<std::size_t>(SPosn - 1);
  // Length may reach beyond the end of the line, so it is cut to what the string really holds.
  const int available = std::min(Length, static_cast<int>(S.size() - at));
  if (available >= 2) {
    for (const auto& op : kPairs) {
      if (S.compare(at, 2, op.text) == 0) {
        Size = 2;
        Code = op.code;
        return;
      }
    }
  }
  if (available >= 1) {
    for (const auto& op : kSingles) {
      if (S[at] == op.text[0]) {
        Size = 1;
        Code = op.code;
        return;
      }
    }
  }
}

// Looks up the stretch of Length characters as one word and tries no shorter part of it: on
// "LDIR", Length 4 asks for "LDIR" and Length 2 for "LD". Finding where the word ends is up to the
// caller.
void EditorWordTables::ClassifyIdentifierToken(const std::string& S, int SPosn, int Length,
                                               int TokenSet, int& Size, uint32_t& Code) const {
  // Any other token set has no word table, so the text stays unclassified.
  const TStringHashTrie* trie = TokenSet == 0   ? &IdentHashTrieZ80
                                : TokenSet == 1 ? &FunctionIdentHashTrieZ80
                                                : nullptr;
  // A negative Length must not get further: converted to an unsigned count it would make substr
  // take the rest of the line.
  if (!trie || SPosn < 1 || Length < 1 || static_cast<std::size_t>(SPosn) > S.size()) return;
  // substr stops at the end of the line, so the word can be shorter than Length; Size is therefore
  // taken from the word.
  const std::string word =
      S.substr(static_cast<std::size_t>(SPosn - 1), static_cast<std::size_t>(Length));
  // The lookup writes to a local, which keeps Code untouched when the word is not found.
  uint32_t data = 0;
  if (trie->Find(word, data)) {
    Size = static_cast<int>(word.size());
    Code = data;
  }
}

}  // namespace tarn
