#pragma once
// The assembler's vocabulary: every keyword of the assembler, its expression
// language, its user-function language and the breakpoint-condition language,
// and the hash table that maps a word to its token under a context mask.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

// Values 0..295 run in alphabetical order of their keyword (tNil sits
// between tNZ and tOPT); the rest were appended later. Code switches on these
// values and listings store them, so the numbering must never move.
enum TToken : uint16_t {
  tA,  // 0
  tABS,
  tACOS,
  tADC,
  tADD,
  tAF,
  tAFPRIME,
  tALIAS,
  tALIGN,
  tAND,
  tASIN,  // 10
  tATAN,
  tB,
  tBC,
  tBEGIN,
  tBIT,
  tokBITMAP,
  tBRLC,
  tBSLA,
  tBSRA,
  tBSRF,  // 20
  tBSRL,
  tC,
  tCALL,
  tCASE,
  tCCF,
  tCCR,
  tCHR,
  tCOS,
  tCP,
  tCPD,  // 30
  tCPDR,
  tCPI,
  tCPIR,
  tCPL,
  tD,
  tDAA,
  tDB,
  tDBGBREAK,
  tDBGEXIT,
  tDBL,  // 40
  tDBLL,
  tDBLW,
  tDBTB,
  tDBX,
  tDBXO,
  tDBXTB,
  tDE,
  tDEC,
  tDEF,
  tDEFAULT,  // 50
  tDEFB,
  tDEFL,
  tDEFLBE,
  tDEFM,
  tDEFS,
  tDEFV,
  tDEFW,
  tDEFWBE,
  tDF,
  tDG,  // 60
  tDH,
  tDI,
  tDISP,
  tDISPTO,
  tDJNZ,
  tDL,
  tDS,
  tDW,
  tE,
  tEI,  // 70
  tELIF,
  tELSE,
  tELSEIF,
  tEMULATE_SPECTRUM,
  tENABLED,
  tEND,
  tENDCASE,
  tENDIF,
  tENDSWITCH,
  tENT,  // 80
  tEOR,
  tEQU,
  tEX,
  tEXP,
  tEXPORT_SYM,
  tEXTENDED,
  tEXX,
  tF,
  tFEND,
  tFLT,  // 90
  tFOR,
  tFRAC,
  tFUNCTION,
  tH,
  tHALT,
  tHASHDEFINE,
  tHIGH,
  tHL,
  tI,
  tIF,  // 100
  tIM,
  tIMPORT_BIN,
  tIMPORT_COMPARISON,
  tIMPORT_CPM,
  tIMPORT_HEX,
  tIN,
  tINC,
  tINCLUDE,
  tIND,
  tINDR,  // 110
  tINI,
  tINIR,
  tINT,
  tINV,
  tINVBITMAP,
  tIX,
  tIXH,
  tIXL,
  tIY,
  tIYH,  // 120
  tIYL,
  tJP,
  tJR,
  tL,
  tLABEL,
  tLD,
  tLDD,
  tLDDR,
  tLDDRX,
  tLDDX,  // 130
  tLDI,
  tLDIR,
  tLDIRSCALE,
  tLDIRX,
  tLDIX,
  tLDPIRX,
  tLDWS,
  tLEND,
  tLENGTH,
  tLM,  // 140
  tLN,
  tLOCAL,
  tLOG,
  tLOOP,
  tLOW,
  tLOWERCASE,
  tM,
  tMACRO,
  tMALIGN,
  tMALIGNED,  // 150
  tMEM_CODE,
  tMEM_RO,
  tMEM_ROM,
  tMEM_SMC,
  tMEM_VAR,
  tMEM_VOID,
  tMEM_WO,
  tMEND,
  tMIRROR,
  tMOD,  // 160
  tMORSE,
  tMUL,
  tMULTIPASS,
  tNC,
  tNEG,
  tNEXT,
  tNEXTREG,
  tNOFLOW,
  tNOP,
  tNOT,  // 170
  tNV,
  tNZ,
  tNil,  // 173: the result of a failed look-up
  tOPT,
  tOPTIONBOOL,
  tOPTIONFLOAT,
  tOPTIONINT,
  tOPTIONLIST,
  tOPTIONSIZE,
  tOR,  // 180
  tORD,
  tORG,
  tOTDR,
  tOTIR,
  tOUT,
  tOUTD,
  tOUTI,
  tOUTINB,
  tOUTPUT_BIN,
  tOUTPUT_C,  // 190
  tOUTPUT_CON,
  tOUTPUT_CON_BLOCK,
  tOUTPUT_CON_DATA,
  tOUTPUT_CON_PALETTE,
  tOUTPUT_CON_SCREEN,
  tOUTPUT_CPM,
  tOUTPUT_DB,
  tOUTPUT_DH,
  tOUTPUT_HEX,
  tOUTPUT_INTEL,  // 200
  tOUTPUT_LIST,
  tOUTPUT_NEX,
  tOUTPUT_NEX_DATA,
  tOUTPUT_NEX_PALETTE,
  tOUTPUT_NEX_SCREEN,
  tOUTPUT_KELO,
  tOUTPUT_SNA,
  tOUTPUT_SREC,
  tOUTPUT_SZX,
  tOUTPUT_TAP,  // 210
  tOUTPUT_TAP_AUTO,
  tOUTPUT_TAP_BLOCK,
  tOUTPUT_TEXT,
  tOUTPUT_TZX,
  tOUTPUT_TZX_AUTO,
  tOUTPUT_TZX_BLOCK,
  tOUTPUT_UNIT,
  tOUTPUT_Z80,
  tP,
  tPE,  // 220
  tPEND,
  tPIXELAD,
  tPIXELDN,
  tPO,
  tPOP,
  tPRINT,
  tPRINTHEX,
  tPROC,
  tPROFILE,
  tPUSH,  // 230
  tR,
  tREPEAT,
  tREPT,
  tRES,
  tRET,
  tRETI,
  tRETN,
  tRETP,
  tRETURN,
  tRL,  // 240
  tRLA,
  tRLC,
  tRLCA,
  tRLD,
  tROMAN,
  tROUND,
  tRR,
  tRRA,
  tRRC,
  tRRCA,  // 250
  tRRD,
  tRST,
  tSBC,
  tSCF,
  tSEGMENT,
  tSEND,
  tSET,
  tSETAE,
  tSETPREFIX,
  tSETRADIX,  // 260
  tSHL,
  tSHR,
  tSIN,
  tSLA,
  tSLI,
  tSP,
  tSQRT,
  tSRA,
  tSRL,
  tSTATIC,  // 270
  tSTEP,
  tSTRICT,
  tSTRUCT,
  tSUB,
  tSUM_MEM,
  tSWAPNIB,
  tSWITCH,
  tTAN,
  tTEST,
  tTHEN,  // 280
  tTITLECASE,
  tTO,
  tTOHEX,
  tTOSTR,
  tUNTIL,
  tUPPERCASE,
  tV,
  tVAR,
  tVARIABLE,
  tWEND,  // 290
  tWHILE,
  tWORD,
  tXOR,
  tXOR_MEM,
  tZ,
  tTARNPASS,  // 296: values from here on were added after the alphabetical run
  tTARNOUTPUTPASS,
  tTARNASSERT,
  tTARNCOMPRESS,
  tTARNCOPYFILE,  // 300
  tTARNDATABREAKPOINT,
  tTARNDATAFOLLOWS,
  tTARNDELETEFILE,
  tTARNDISPLAYADDR,
  tTARNEMUCMD,
  tTARNEMUOPT,
  tTARNERROR,
  tTARNERRORHEX,
  tTARNFONT,
  tTARNGETFILELENGTH,  // 310
  tTARNINVOKE,
  tTARNKEYADDR,
  tTARNKEYBIT,
  tTARNKEYMASK,
  tTARNMARKUNUSED,
  tTARNMARKUSED,
  tTARNMMU,
  tTARNMOVEFILE,
  tTARNOVERRIDE,
  tTARNPAGE,  // 320
  tTARNPALETTE,
  tTARNPRINT,
  tTARNPRINTHEX,
  tTARNPRINTROMAN,
  tTARNRAND,
  tTARNROM,
  tTARNSLEEP,
  tTARNSPRITES,
  tTARNSYNTAXHIGHLIGHT,
  tTARNOPTION,  // 330
  tTARNTIMERSTART,
  tTARNTIMERSTOP,
  tTARN_MEM,
  tZPOP,
  tZPUSH,
  tZXATTRADDR,
  tZXPIXELADDR,
  tZXNEXTMAP,
  tOUTPUT_MAP,
  tSLL,  // 340
  tSL1,
};

constexpr int kTokenCount = 342;

static_assert(tA == 0 && tAFPRIME == 6 && tokBITMAP == 16 && tDEF == 49);
static_assert(tHASHDEFINE == 96 && tLD == 126 && tNZ == 172);
static_assert(tNil == 173 && tOPT == 174 && tOUTPUT_Z80 == 218 && tRETURN == 239);
static_assert(tZ == 295 && tTARNPASS == 296 && tTARN_MEM == 333 && tOUTPUT_MAP == 339);
static_assert(tSL1 == 341 && kTokenCount == tSL1 + 1);

// Context masks of the keyword table. The assembler's lexer passes its
// current context; everyone else accepts any context.
constexpr uint8_t kTokenMaskAssembler = 1;
constexpr uint8_t kTokenMaskFunction = 2;
constexpr uint8_t kTokenMaskAny = 255;

namespace token_detail {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    table[i] = c;
  }
  return table;
}

inline constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

}  // namespace token_detail

// The string hash of the keyword table, the symbol table and the
// highlighting tries. Seeding with the complement of the length (and leaving
// out the final inversion) keeps it distinct from a plain CRC-32, so stored
// hashes must use exactly this variant.
constexpr uint32_t TokenCRC(std::string_view text) {
  uint32_t crc = ~static_cast<uint32_t>(text.size());
  for (char ch : text) {
    crc = token_detail::kCrcTable[(static_cast<uint8_t>(ch) ^ crc) & 0xFF] ^ (crc >> 8);
  }
  return crc;
}

// The keyword spelling of Token in upper case ("AF'" for tAFPRIME, "#define"
// for tHASHDEFINE, "" for tNil and for values outside the enumeration).
const char* TokenName(TToken Token);

// One registered spelling. Entries are linked by index into the table's
// entry list; kNoTokenEntry ends a chain.
constexpr int32_t kNoTokenEntry = -1;

struct TTokenEntry {
  std::string_view Name;
  int32_t Len = 0;
  uint32_t CRC = 0;
  int32_t Value = tNil;
  uint8_t TokenMask = 0;
  int32_t AllTokensNext = kNoTokenEntry;
  int32_t ListNext = kNoTokenEntry;
};

namespace token_detail {

// A link of the look-up index (see TokenTable) carries what a look-up
// compares, the name too when it is short (as nearly every keyword is), so
// that a look-up reads no entry.
inline constexpr uint8_t kLongName = 0xFF;
struct FineLink {
  uint32_t Hash;  // the mixed hash of the entry's name
  int32_t Next;
  uint16_t Value;
  uint8_t TokenMask;
  uint8_t Len;  // kLongName: the name is longer than Name holds
  char Name[12];
};

struct BuiltTokens;

}  // namespace token_detail

// Only the all-upper-case and all-lower-case spellings of each keyword are
// registered, so a word in mixed case (Ld, Djnz) is not a keyword and the
// callers treat it as an identifier.
//
// The keywords never change, so the whole table (entries, both indexes) is
// built by the compiler into read-only data (Tokens.cpp), and a table only
// points at it: filling one costs nothing at start-up, and its pages are
// read from the program file only when a look-up touches them. An emptied
// table points at one empty bucket instead.
class TokenTable {
 public:
  static constexpr int kBucketCount = 256;

  TokenTable() { FreeTokens(); }

  // Fills the table; calling it again gives the same table.
  void InitTokens();

  // The token of the spelling equal to Word whose mask shares a bit with
  // Mask, or tNil. Allocates nothing: it runs for every word of every line
  // of every pass.
  TToken FindToken(std::string_view Word, uint8_t Mask) const;
  // The same, for a caller that folded WordHash by KeywordHashStep over the
  // characters of Word (from 0) while scanning them, so they are read once.
  TToken FindToken(std::string_view Word, uint32_t WordHash, uint8_t Mask) const {
    const int32_t index = findEntry(Word, WordHash, Mask);
    return index == kNoTokenEntry
               ? tNil
               : static_cast<TToken>(fineLinks_[static_cast<size_t>(index)].Value);
  }
  static constexpr uint32_t KeywordHashStep(uint32_t Hash, char Ch) {
    return Hash * 33u + static_cast<uint8_t>(Ch);
  }

  // Empties the table; every look-up gives tNil until InitTokens runs again.
  void FreeTokens();

  size_t EntryCount() const { return entryCount_; }
  const TTokenEntry& Entry(size_t Index) const;
  // Head of the list of all entries (newest first), kNoTokenEntry when empty.
  int32_t AllTokensHead() const { return allTokens_; }

  // A finer index over the same entries than the CRC buckets, for the
  // look-ups, which run for every word the lexer reads: most identifiers
  // land in an empty bucket at once, and a chain is walked in compact links
  // without touching the entries. Its hash costs a fraction of the CRC's
  // table walk, and a match needs an equal name, so the CRC is not needed to
  // find an entry. Entries of one name keep the order they have in their CRC
  // bucket (newest first), so a look-up finds the same entry.
  static constexpr int kFineBucketCount = 4096;

 private:
  int32_t findEntry(std::string_view word, uint32_t hash, uint8_t mask) const {
    hash ^= hash >> 13;
    for (int32_t i = fineBuckets_[hash & fineMask_]; i != kNoTokenEntry;
         i = fineLinks_[static_cast<size_t>(i)].Next) {
      const token_detail::FineLink& link = fineLinks_[static_cast<size_t>(i)];
      if (link.Hash != hash || (link.TokenMask & mask) == 0) continue;
      if (linkMatches(link, i, word)) return i;
    }
    return kNoTokenEntry;
  }

  // The hash is the fold of KeywordHashStep over the word, mixed once in
  // findEntry; the word's length is left out, so that a scanner can fold it
  // before it knows where the word ends.
  static uint32_t wordHash(std::string_view word) {
    uint32_t h = 0;
    for (char ch : word) h = KeywordHashStep(h, ch);
    return h;
  }

  // Compared byte by byte, a long name too: a call here (the library's
  // comparison) would make the lexer's reading loops, where the look-up is
  // inlined, keep their values across it in saved registers on every word.
  bool linkMatches(const token_detail::FineLink& link, int32_t index, std::string_view word) const {
    const char* name = link.Name;
    if (link.Len == token_detail::kLongName) {
      const std::string_view longName = entries_[static_cast<size_t>(index)].Name;
      if (longName.size() != word.size()) return false;
      name = longName.data();
    } else if (link.Len != word.size()) {
      return false;
    }
    for (size_t k = 0; k < word.size(); ++k)
      if (name[k] != word[k]) return false;
    return true;
  }

  // All of it points into the built tables (or the empty bucket).
  const int32_t* fineBuckets_ = nullptr;
  uint32_t fineMask_ = 0;
  const token_detail::FineLink* fineLinks_ = nullptr;
  const TTokenEntry* entries_ = nullptr;
  size_t entryCount_ = 0;
  int32_t allTokens_ = kNoTokenEntry;
};

}  // namespace tarn
