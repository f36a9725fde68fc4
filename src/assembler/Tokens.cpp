#include "assembler/Tokens.h"

#include <iterator>
#include <stdexcept>

namespace tarn {

namespace {

// clang-format off
const char* const kTokenNames[kTokenCount] = {
    /*   0 */ "A", "ABS", "ACOS", "ADC", "ADD", "AF", "AF'", "ALIAS", "ALIGN", "AND", "ASIN",
    /*  11 */ "ATAN", "B", "BC", "BEGIN", "BIT", "BITMAP", "BRLC", "BSLA", "BSRA", "BSRF", "BSRL",
    /*  22 */ "C", "CALL", "CASE", "CCF", "CCR", "CHR", "COS", "CP", "CPD", "CPDR", "CPI", "CPIR",
    /*  34 */ "CPL", "D", "DAA", "DB", "DBGBREAK", "DBGEXIT", "DBL", "DBLL", "DBLW", "DBTB", "DBX",
    /*  45 */ "DBXO", "DBXTB", "DE", "DEC", "DEF", "DEFAULT", "DEFB", "DEFL", "DEFLBE", "DEFM",
    /*  55 */ "DEFS", "DEFV", "DEFW", "DEFWBE", "DF", "DG", "DH", "DI", "DISP", "DISPTO", "DJNZ",
    /*  66 */ "DL", "DS", "DW", "E", "EI", "ELIF", "ELSE", "ELSEIF", "EMULATE_SPECTRUM", "ENABLED",
    /*  76 */ "END", "ENDCASE", "ENDIF", "ENDSWITCH", "ENT", "EOR", "EQU", "EX", "EXP",
    /*  85 */ "EXPORT_SYM", "EXTENDED", "EXX", "F", "FEND", "FLT", "FOR", "FRAC", "FUNCTION", "H",
    /*  95 */ "HALT", "#define", "HIGH", "HL", "I", "IF", "IM", "IMPORT_BIN", "IMPORT_COMPARISON",
    /* 104 */ "IMPORT_CPM", "IMPORT_HEX", "IN", "INC", "INCLUDE", "IND", "INDR", "INI", "INIR",
    /* 113 */ "INT", "INV", "INVBITMAP", "IX", "IXH", "IXL", "IY", "IYH", "IYL", "JP", "JR", "L",
    /* 125 */ "LABEL", "LD", "LDD", "LDDR", "LDDRX", "LDDX", "LDI", "LDIR", "LDIRSCALE", "LDIRX",
    /* 135 */ "LDIX", "LDPIRX", "LDWS", "LEND", "LENGTH", "LM", "LN", "LOCAL", "LOG", "LOOP", "LOW",
    /* 146 */ "LOWERCASE", "M", "MACRO", "MALIGN", "MALIGNED", "MEM_CODE", "MEM_RO", "MEM_ROM",
    /* 154 */ "MEM_SMC", "MEM_VAR", "MEM_VOID", "MEM_WO", "MEND", "MIRROR", "MOD", "MORSE", "MUL",
    /* 163 */ "MULTIPASS", "NC", "NEG", "NEXT", "NEXTREG", "NOFLOW", "NOP", "NOT", "NV", "NZ", "",
    /* 174 */ "OPT", "OPTIONBOOL", "OPTIONFLOAT", "OPTIONINT", "OPTIONLIST", "OPTIONSIZE", "OR",
    /* 181 */ "ORD", "ORG", "OTDR", "OTIR", "OUT", "OUTD", "OUTI", "OUTINB", "OUTPUT_BIN",
    /* 190 */ "OUTPUT_C", "OUTPUT_CON", "OUTPUT_CON_BLOCK", "OUTPUT_CON_DATA", "OUTPUT_CON_PALETTE",
    /* 195 */ "OUTPUT_CON_SCREEN", "OUTPUT_CPM", "OUTPUT_DB", "OUTPUT_DH", "OUTPUT_HEX",
    /* 200 */ "OUTPUT_INTEL", "OUTPUT_LIST", "OUTPUT_NEX", "OUTPUT_NEX_DATA", "OUTPUT_NEX_PALETTE",
    /* 205 */ "OUTPUT_NEX_SCREEN", "OUTPUT_KELO", "OUTPUT_SNA", "OUTPUT_SREC", "OUTPUT_SZX",
    /* 210 */ "OUTPUT_TAP", "OUTPUT_TAP_AUTO", "OUTPUT_TAP_BLOCK", "OUTPUT_TEXT", "OUTPUT_TZX",
    /* 215 */ "OUTPUT_TZX_AUTO", "OUTPUT_TZX_BLOCK", "OUTPUT_UNIT", "OUTPUT_Z80", "P", "PE", "PEND",
    /* 222 */ "PIXELAD", "PIXELDN", "PO", "POP", "PRINT", "PRINTHEX", "PROC", "PROFILE", "PUSH",
    /* 231 */ "R", "REPEAT", "REPT", "RES", "RET", "RETI", "RETN", "RETP", "RETURN", "RL", "RLA",
    /* 242 */ "RLC", "RLCA", "RLD", "ROMAN", "ROUND", "RR", "RRA", "RRC", "RRCA", "RRD", "RST",
    /* 253 */ "SBC", "SCF", "SEGMENT", "SEND", "SET", "SETAE", "SETPREFIX", "SETRADIX", "SHL",
    /* 262 */ "SHR", "SIN", "SLA", "SLI", "SP", "SQRT", "SRA", "SRL", "STATIC", "STEP", "STRICT",
    /* 273 */ "STRUCT", "SUB", "SUM_MEM", "SWAPNIB", "SWITCH", "TAN", "TEST", "THEN", "TITLECASE",
    /* 282 */ "TO", "TOHEX", "TOSTR", "UNTIL", "UPPERCASE", "V", "VAR", "VARIABLE", "WEND", "WHILE",
    /* 292 */ "WORD", "XOR", "XOR_MEM", "Z", "TARNPASS", "TARNOUTPUTPASS", "TARNASSERT",
    /* 299 */ "TARNCOMPRESS", "TARNCOPYFILE", "TARNDATABREAKPOINT", "TARNDATAFOLLOWS",
    /* 303 */ "TARNDELETEFILE", "TARNDISPLAYADDR", "TARNEMUCMD", "TARNEMUOPT", "TARNERROR",
    /* 308 */ "TARNERRORHEX", "TARNFONT", "TARNGETFILELENGTH", "TARNINVOKE", "TARNKEYADDR",
    /* 313 */ "TARNKEYBIT", "TARNKEYMASK", "TARNMARKUNUSED", "TARNMARKUSED", "TARNMMU",
    /* 318 */ "TARNMOVEFILE", "TARNOVERRIDE", "TARNPAGE", "TARNPALETTE", "TARNPRINT",
    /* 323 */ "TARNPRINTHEX", "TARNPRINTROMAN", "TARNRAND", "TARNROM", "TARNSLEEP", "TARNSPRITES",
    /* 329 */ "TARNSYNTAXHIGHLIGHT", "TARNOPTION", "TARNTIMERSTART", "TARNTIMERSTOP", "TARNMEM",
    /* 334 */ "ZPOP", "ZPUSH", "ZXATTRADDR", "ZXPIXELADDR", "ZXNEXTMAP", "OUTPUT_MAP", "SLL", "SL1",
};
// clang-format on

struct KeywordDef {
  const char* Word;
  TToken Token;
};

// Words of the user-function language only.
constexpr KeywordDef kFunctionKeywords[] = {
    {"BEGIN", tBEGIN},   {"FUNCTION", tFUNCTION}, {"PRINT", tPRINT}, {"PRINTHEX", tPRINTHEX},
    {"RETURN", tRETURN}, {"STATIC", tSTATIC},     {"THEN", tTHEN},   {"VAR", tVAR},
};

// Words shared by the assembler and the user-function language.
constexpr KeywordDef kSharedKeywords[] = {
    {"ABS", tABS},
    {"ACOS", tACOS},
    {"AND", tAND},
    {"ASIN", tASIN},
    {"ATAN", tATAN},
    {"CASE", tCASE},
    {"CHR", tCHR},
    {"COS", tCOS},
    {"DEFINED", tDEF},
    {"ELIF", tELIF},
    {"ELSE", tELSE},
    {"ELSEIF", tELSEIF},
    {"ENABLED", tENABLED},
    {"END", tEND},
    {"EOR", tEOR},
    {"EXP", tEXP},
    {"FLT", tFLT},
    {"FOR", tFOR},
    {"FRAC", tFRAC},
    {"HIGH", tHIGH},
    {"IF", tIF},
    {"INT", tINT},
    {"INV", tINV},
    {"INVBITMAP", tINVBITMAP},
    {"LENGTH", tLENGTH},
    {"LN", tLN},
    {"LOG", tLOG},
    {"LOW", tLOW},
    {"LOWERCASE", tLOWERCASE},
    {"MOD", tMOD},
    {"MORSE", tMORSE},
    {"NEXT", tNEXT},
    {"NOT", tNOT},
    {"OR", tOR},
    {"OUTPUT_NEX_DATA", tOUTPUT_NEX_DATA},
    {"REPEAT", tREPEAT},
    {"ROMAN", tROMAN},
    {"ROUND", tROUND},
    {"SIN", tSIN},
    {"SQRT", tSQRT},
    {"STEP", tSTEP},
    {"SWITCH", tSWITCH},
    {"TAN", tTAN},
    {"TITLECASE", tTITLECASE},
    {"TO", tTO},
    {"TOHEX", tTOHEX},
    {"TOSTR", tTOSTR},
    {"UNTIL", tUNTIL},
    {"UPPERCASE", tUPPERCASE},
    {"WHILE", tWHILE},
    {"XOR", tXOR},
    {"TARNGETFILELENGTH", tTARNGETFILELENGTH},
    {"TARNKEYADDR", tTARNKEYADDR},
    {"TARNKEYBIT", tTARNKEYBIT},
    {"TARNKEYMASK", tTARNKEYMASK},
    {"TARNMMU", tTARNMMU},
    {"TARNPAGE", tTARNPAGE},
    {"TARNPRINT", tTARNPRINT},
    {"TARNPRINTHEX", tTARNPRINTHEX},
    {"TARNRAND", tTARNRAND},
    {"TARNROM", tTARNROM},
    {"ZXATTRADDR", tZXATTRADDR},
    {"ZXPIXELADDR", tZXPIXELADDR},
    {"TARNPASS", tTARNPASS},
    {"TARNOUTPUTPASS", tTARNOUTPUTPASS},
};

// Words of the assembler only.
constexpr KeywordDef kAssemblerKeywords[] = {
    {"A", tA},
    {"ADC", tADC},
    {"ADD", tADD},
    {"AF", tAF},
    {"ALIAS", tALIAS},
    {"ALIGN", tALIGN},
    {"B", tB},
    {"BC", tBC},
    {"BIT", tBIT},
    {"BITMAP", tokBITMAP},
    {"BRLC", tBRLC},
    {"BSLA", tBSLA},
    {"BSRA", tBSRA},
    {"BSRF", tBSRF},
    {"BSRL", tBSRL},
    {"C", tC},
    {"CALL", tCALL},
    {"CCF", tCCF},
    {"CCR", tCCR},
    {"CP", tCP},
    {"CPD", tCPD},
    {"CPDR", tCPDR},
    {"CPI", tCPI},
    {"CPIR", tCPIR},
    {"CPL", tCPL},
    {"D", tD},
    {"DAA", tDAA},
    {"DB", tDB},
    {"DBGBREAK", tDBGBREAK},
    {"DBGEXIT", tDBGEXIT},
    {"DBL", tDBL},
    {"DBLL", tDBLL},
    {"DBLW", tDBLW},
    {"DBTB", tDBTB},
    {"DBX", tDBX},
    {"DBXO", tDBXO},
    {"DBXTB", tDBXTB},
    {"DE", tDE},
    {"DEC", tDEC},
    {"DEF", tDEF},
    {"DEFAULT", tDEFAULT},
    {"DEFB", tDEFB},
    {"DEFF", tDF},
    {"DEFG", tDG},
    {"DEFL", tDEFL},
    {"DEFLBE", tDEFLBE},
    {"DEFM", tDEFM},
    {"DEFS", tDEFS},
    {"DEFV", tDEFV},
    {"DEFW", tDEFW},
    {"DEFWBE", tDEFWBE},
    {"DF", tDF},
    {"DG", tDG},
    {"DH", tDH},
    {"DI", tDI},
    {"DISP", tDISP},
    {"DISPTO", tDISPTO},
    {"DJNZ", tDJNZ},
    {"DL", tDL},
    {"DS", tDS},
    {"DUP", tLOOP},
    {"DW", tDW},
    {"E", tE},
    {"EDUP", tLEND},
    {"EI", tEI},
    {"EMULATE_SPECTRUM", tEMULATE_SPECTRUM},
    {"ENDCASE", tENDCASE},
    {"ENDIF", tENDIF},
    {"ENDL", tLEND},
    {"ENDM", tMEND},
    {"ENDMACRO", tMEND},
    {"ENDP", tPEND},
    {"ENDSWITCH", tENDSWITCH},
    {"ENDW", tWEND},
    {"ENT", tENT},
    {"EQU", tEQU},
    {"EX", tEX},
    {"EXPORT_SYM", tEXPORT_SYM},
    {"EXTENDED", tEXTENDED},
    {"EXX", tEXX},
    {"F", tF},
    {"FEND", tFEND},
    {"H", tH},
    {"HALT", tHALT},
    {"HL", tHL},
    {"HX", tIXH},
    {"HY", tIYH},
    {"I", tI},
    {"IM", tIM},
    {"IMPORT_BIN", tIMPORT_BIN},
    {"IMPORT_COMPARISON", tIMPORT_COMPARISON},
    {"IMPORT_CPM", tIMPORT_CPM},
    {"IMPORT_HEX", tIMPORT_HEX},
    {"IN", tIN},
    {"INC", tINC},
    {"INCLUDE", tINCLUDE},
    {"IND", tIND},
    {"INDR", tINDR},
    {"INI", tINI},
    {"INIR", tINIR},
    {"IX", tIX},
    {"IXH", tIXH},
    {"IXL", tIXL},
    {"IY", tIY},
    {"IYH", tIYH},
    {"IYL", tIYL},
    {"JP", tJP},
    {"JR", tJR},
    {"L", tL},
    {"LABEL", tLABEL},
    {"LD", tLD},
    {"LDD", tLDD},
    {"LDDR", tLDDR},
    {"LDDRX", tLDDRX},
    {"LDDX", tLDDX},
    {"LDI", tLDI},
    {"LDIR", tLDIR},
    {"LDIRSCALE", tLDIRSCALE},
    {"LDIRX", tLDIRX},
    {"LDIX", tLDIX},
    {"LDPIRX", tLDPIRX},
    {"LDWS", tLDWS},
    {"LEND", tLEND},
    {"LM", tLM},
    {"LOCAL", tLOCAL},
    {"LOOP", tLOOP},
    {"LX", tIXL},
    {"LY", tIYL},
    {"M", tM},
    {"MACRO", tMACRO},
    {"MALIGN", tMALIGN},
    {"MALIGNED", tMALIGNED},
    {"MALIGNEND", tMALIGNED},
    {"MEM_CODE", tMEM_CODE},
    {"MEM_RO", tMEM_RO},
    {"MEM_ROM", tMEM_ROM},
    {"MEM_SMC", tMEM_SMC},
    {"MEM_VAR", tMEM_VAR},
    {"MEM_VOID", tMEM_VOID},
    {"MEM_WO", tMEM_WO},
    {"MEND", tMEND},
    {"MIRROR", tMIRROR},
    {"MUL", tMUL},
    {"MULTIPASS", tMULTIPASS},
    {"NC", tNC},
    {"NEG", tNEG},
    {"NEXTREG", tNEXTREG},
    {"NOFLOW", tNOFLOW},
    {"NOP", tNOP},
    {"NV", tNV},
    {"NZ", tNZ},
    {"OPT", tOPT},
    {"OPTIONBOOL", tOPTIONBOOL},
    {"OPTIONFLOAT", tOPTIONFLOAT},
    {"OPTIONINT", tOPTIONINT},
    {"OPTIONLIST", tOPTIONLIST},
    {"OPTIONSIZE", tOPTIONSIZE},
    {"ORD", tORD},
    {"ORG", tORG},
    {"OTDR", tOTDR},
    {"OTIR", tOTIR},
    {"OUT", tOUT},
    {"OUTD", tOUTD},
    {"OUTI", tOUTI},
    {"OUTINB", tOUTINB},
    {"OUTPUT_BIN", tOUTPUT_BIN},
    {"OUTPUT_C", tOUTPUT_C},
    {"OUTPUT_CON", tOUTPUT_CON},
    {"OUTPUT_CON_BLOCK", tOUTPUT_CON_BLOCK},
    {"OUTPUT_CON_DATA", tOUTPUT_CON_DATA},
    {"OUTPUT_CON_PALETTE", tOUTPUT_CON_PALETTE},
    {"OUTPUT_CON_SCREEN", tOUTPUT_CON_SCREEN},
    {"OUTPUT_CPM", tOUTPUT_CPM},
    {"OUTPUT_DB", tOUTPUT_DB},
    {"OUTPUT_DH", tOUTPUT_DH},
    {"OUTPUT_HEX", tOUTPUT_HEX},
    {"OUTPUT_INTEL", tOUTPUT_INTEL},
    {"OUTPUT_LIST", tOUTPUT_LIST},
    {"OUTPUT_MAP", tOUTPUT_MAP},
    {"OUTPUT_MOTOROLA", tOUTPUT_SREC},
    {"OUTPUT_NEX", tOUTPUT_NEX},
    {"OUTPUT_NEX_PALETTE", tOUTPUT_NEX_PALETTE},
    {"OUTPUT_NEX_SCREEN", tOUTPUT_NEX_SCREEN},
    {"OUTPUT_KELO", tOUTPUT_KELO},
    {"OUTPUT_SNA", tOUTPUT_SNA},
    {"OUTPUT_SREC", tOUTPUT_SREC},
    {"OUTPUT_SZX", tOUTPUT_SZX},
    {"OUTPUT_TAP", tOUTPUT_TAP},
    {"OUTPUT_TAP_AUTO", tOUTPUT_TAP_AUTO},
    {"OUTPUT_TAP_BLOCK", tOUTPUT_TAP_BLOCK},
    {"OUTPUT_TEXT", tOUTPUT_TEXT},
    {"OUTPUT_TZX", tOUTPUT_TZX},
    {"OUTPUT_TZX_AUTO", tOUTPUT_TZX_AUTO},
    {"OUTPUT_TZX_BLOCK", tOUTPUT_TZX_BLOCK},
    {"OUTPUT_UNIT", tOUTPUT_UNIT},
    {"OUTPUT_Z80", tOUTPUT_Z80},
    {"P", tP},
    {"PE", tPE},
    {"PEND", tPEND},
    {"PIXELAD", tPIXELAD},
    {"PIXELDN", tPIXELDN},
    {"PO", tPO},
    {"POP", tPOP},
    {"PROC", tPROC},
    {"PROFILE", tPROFILE},
    {"PUSH", tPUSH},
    {"R", tR},
    {"REPT", tREPT},
    {"RES", tRES},
    {"RET", tRET},
    {"RETI", tRETI},
    {"RETN", tRETN},
    {"RETP", tRETP},
    {"RL", tRL},
    {"RLA", tRLA},
    {"RLC", tRLC},
    {"RLCA", tRLCA},
    {"RLD", tRLD},
    {"RR", tRR},
    {"RRA", tRRA},
    {"RRC", tRRC},
    {"RRCA", tRRCA},
    {"RRD", tRRD},
    {"RST", tRST},
    {"SBC", tSBC},
    {"SCF", tSCF},
    {"SEGMENT", tSEGMENT},
    {"SEND", tSEND},
    {"SET", tSET},
    {"SETAE", tSETAE},
    {"SETPREFIX", tSETPREFIX},
    {"SETRADIX", tSETRADIX},
    {"SHL", tSHL},
    {"SHR", tSHR},
    {"SLA", tSLA},
    {"SLI", tSLI},
    {"SLL", tSLL},
    {"SL1", tSL1},
    {"SP", tSP},
    {"SRA", tSRA},
    {"SRL", tSRL},
    {"STRICT", tSTRICT},
    {"STRUCT", tSTRUCT},
    {"SUB", tSUB},
    {"SUM_MEM", tSUM_MEM},
    {"SWAPNIB", tSWAPNIB},
    {"TEST", tTEST},
    {"V", tV},
    {"VARIABLE", tVARIABLE},
    {"WEND", tWEND},
    {"WORD", tWORD},
    {"XH", tIXH},
    {"XL", tIXL},
    {"XOR_MEM", tXOR_MEM},
    {"YH", tIYH},
    {"YL", tIYL},
    {"Z", tZ},
    {"TARNASSERT", tTARNASSERT},
    {"TARNCOMPRESS", tTARNCOMPRESS},
    {"TARNCOPYFILE", tTARNCOPYFILE},
    {"TARNDATABREAKPOINT", tTARNDATABREAKPOINT},
    {"TARNDATAFOLLOWS", tTARNDATAFOLLOWS},
    {"TARNDELETEFILE", tTARNDELETEFILE},
    {"TARNDISPLAYADDR", tTARNDISPLAYADDR},
    {"TARNEMUCMD", tTARNEMUCMD},
    {"TARNEMUOPT", tTARNEMUOPT},
    {"TARNEMULATE", tEMULATE_SPECTRUM},
    {"TARNERROR", tTARNERROR},
    {"TARNERRORHEX", tTARNERRORHEX},
    {"TARNFONT", tTARNFONT},
    {"TARNINVOKE", tTARNINVOKE},
    {"TARNMARKUNUSED", tTARNMARKUNUSED},
    {"TARNMARKUSED", tTARNMARKUSED},
    {"TARNMEM", tTARN_MEM},
    {"TARNMOVEFILE", tTARNMOVEFILE},
    {"TARNOVERRIDE", tTARNOVERRIDE},
    {"TARNPALETTE", tTARNPALETTE},
    {"TARNPRINTROMAN", tTARNPRINTROMAN},
    {"TARNSLEEP", tTARNSLEEP},
    {"TARNSPRITES", tTARNSPRITES},
    {"TARNSYNTAXHIGHLIGHT", tTARNSYNTAXHIGHLIGHT},
    {"TARNOPTION", tTARNOPTION},
    {"TARNTIMERSTART", tTARNTIMERSTART},
    {"TARNTIMERSTOP", tTARNTIMERSTOP},
    {"ZPOP", tZPOP},
    {"ZPUSH", tZPUSH},
    {"ZXNEXTMAP", tZXNEXTMAP},
    // Registered a second time on purpose: registration must leave an
    // existing spelling alone.
    {"DEFL", tDEFL},
};

// Keywords are plain ASCII, so the case mapping needs no code page.
constexpr char asciiUpper(char ch) {
  return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
}
constexpr char asciiLower(char ch) {
  return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
}

constexpr std::size_t kKeywordDefCount =
    std::size(kFunctionKeywords) + std::size(kSharedKeywords) + std::size(kAssemblerKeywords);
// Each keyword gives at most two spellings.
constexpr std::size_t kSpellingCapacity = 2 * kKeywordDefCount;
constexpr std::size_t kLongestSpelling = 24;

constexpr std::size_t textLength(const char* text) {
  std::size_t n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

}  // namespace

namespace token_detail {

// The table as InitTokens once filled it at run time, worked out by the
// compiler: the spellings in the order they are registered (the function
// language's words, the shared ones, then the assembler's; each in upper
// then lower case; a spelling already registered under a mask that shares a
// bit is left alone), the CRC buckets with their chains (newest first) and
// the look-up index. Spellings holds the names the entries point at.
struct BuiltTokens {
  struct Spelling {
    char Chars[kLongestSpelling];
  };
  std::size_t Count = 0;
  std::array<Spelling, kSpellingCapacity> Spellings{};
  std::array<int32_t, TokenTable::kBucketCount> Buckets{};
  std::array<int32_t, TokenTable::kFineBucketCount> FineBuckets{};
  std::array<FineLink, kSpellingCapacity> FineLinks{};
  std::array<uint32_t, kSpellingCapacity> CRCs{};
  std::array<int32_t, kSpellingCapacity> ListNexts{};
  std::array<uint8_t, kSpellingCapacity> Lens{};
};

}  // namespace token_detail

namespace {

using token_detail::BuiltTokens;
using token_detail::FineLink;

constexpr uint32_t mixedHash(std::string_view word) {
  uint32_t h = 0;
  for (char ch : word) h = TokenTable::KeywordHashStep(h, ch);
  return h ^ (h >> 13);
}

constexpr std::string_view spellingOf(const BuiltTokens& t, std::size_t i) {
  return {t.Spellings[i].Chars, t.Lens[i]};
}

constexpr void registerSpelling(BuiltTokens& t, std::string_view spelling, TToken token,
                                uint8_t mask) {
  const uint32_t hash = mixedHash(spelling);
  int32_t& fine = t.FineBuckets[hash & (TokenTable::kFineBucketCount - 1)];
  for (int32_t i = fine; i != kNoTokenEntry; i = t.FineLinks[static_cast<std::size_t>(i)].Next) {
    const FineLink& link = t.FineLinks[static_cast<std::size_t>(i)];
    if (link.Hash == hash && (link.TokenMask & mask) != 0 &&
        spellingOf(t, static_cast<std::size_t>(i)) == spelling)
      return;
  }
  const std::size_t index = t.Count++;
  for (std::size_t k = 0; k < spelling.size(); ++k) t.Spellings[index].Chars[k] = spelling[k];
  t.Lens[index] = static_cast<uint8_t>(spelling.size());
  const uint32_t crc = TokenCRC(spelling);
  t.CRCs[index] = crc;
  t.ListNexts[index] = t.Buckets[crc & 0xFF];
  t.Buckets[crc & 0xFF] = static_cast<int32_t>(index);
  FineLink& link = t.FineLinks[index];
  link.Hash = hash;
  link.Next = fine;
  link.Value = static_cast<uint16_t>(token);
  link.TokenMask = mask;
  if (spelling.size() <= sizeof link.Name) {
    link.Len = static_cast<uint8_t>(spelling.size());
    for (std::size_t k = 0; k < spelling.size(); ++k) link.Name[k] = spelling[k];
  } else {
    link.Len = token_detail::kLongName;
  }
  fine = static_cast<int32_t>(index);
}

constexpr void registerKeyword(BuiltTokens& t, const char* word, TToken token, uint8_t mask) {
  const std::size_t n = textLength(word);
  char upper[kLongestSpelling] = {}, lower[kLongestSpelling] = {};
  for (std::size_t k = 0; k < n; ++k) {
    upper[k] = asciiUpper(word[k]);
    lower[k] = asciiLower(word[k]);
  }
  registerSpelling(t, {upper, n}, token, mask);
  registerSpelling(t, {lower, n}, token, mask);
}

constexpr bool keywordsFit() {
  for (const KeywordDef& k : kFunctionKeywords)
    if (textLength(k.Word) > kLongestSpelling) return false;
  for (const KeywordDef& k : kSharedKeywords)
    if (textLength(k.Word) > kLongestSpelling) return false;
  for (const KeywordDef& k : kAssemblerKeywords)
    if (textLength(k.Word) > kLongestSpelling) return false;
  return true;
}
static_assert(keywordsFit(), "a keyword is longer than kLongestSpelling");

constexpr BuiltTokens buildTokens() {
  BuiltTokens t;
  t.Buckets.fill(kNoTokenEntry);
  t.FineBuckets.fill(kNoTokenEntry);
  for (const KeywordDef& k : kFunctionKeywords)
    registerKeyword(t, k.Word, k.Token, kTokenMaskFunction);
  for (const KeywordDef& k : kSharedKeywords)
    registerKeyword(t, k.Word, k.Token, kTokenMaskAssembler | kTokenMaskFunction);
  for (const KeywordDef& k : kAssemblerKeywords)
    registerKeyword(t, k.Word, k.Token, kTokenMaskAssembler);
  return t;
}

constexpr BuiltTokens kBuilt = buildTokens();

constexpr std::array<TTokenEntry, kSpellingCapacity> buildEntries() {
  std::array<TTokenEntry, kSpellingCapacity> entries{};
  for (std::size_t i = 0; i < kBuilt.Count; ++i) {
    TTokenEntry& e = entries[i];
    e.Name = spellingOf(kBuilt, i);
    e.Len = kBuilt.Lens[i];
    e.CRC = kBuilt.CRCs[i];
    e.Value = kBuilt.FineLinks[i].Value;
    e.TokenMask = kBuilt.FineLinks[i].TokenMask;
    e.AllTokensNext = static_cast<int32_t>(i) - 1;
    e.ListNext = kBuilt.ListNexts[i];
  }
  return entries;
}

constexpr std::array<TTokenEntry, kSpellingCapacity> kEntries = buildEntries();

// The bucket of an emptied table.
constexpr int32_t kEmptyBucket[1] = {kNoTokenEntry};

}  // namespace

const char* TokenName(TToken Token) {
  return Token < kTokenCount ? kTokenNames[Token] : "";
}

void TokenTable::InitTokens() {
  fineBuckets_ = kBuilt.FineBuckets.data();
  fineMask_ = kFineBucketCount - 1;
  fineLinks_ = kBuilt.FineLinks.data();
  entries_ = kEntries.data();
  entryCount_ = kBuilt.Count;
  allTokens_ = static_cast<int32_t>(kBuilt.Count) - 1;
}

void TokenTable::FreeTokens() {
  fineBuckets_ = kEmptyBucket;
  fineMask_ = 0;
  fineLinks_ = nullptr;
  entries_ = nullptr;
  entryCount_ = 0;
  allTokens_ = kNoTokenEntry;
}

const TTokenEntry& TokenTable::Entry(size_t Index) const {
  if (Index >= entryCount_) throw std::out_of_range("TokenTable::Entry");
  return entries_[Index];
}

TToken TokenTable::FindToken(std::string_view Word, uint8_t Mask) const {
  return FindToken(Word, wordHash(Word), Mask);
}

}  // namespace tarn
