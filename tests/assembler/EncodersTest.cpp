// The instruction encoders through the real assembler: the forms and rules
// on top of the Zilog encodings (pseudo loads, merges, ranges, options,
// comma tolerance, data labels and flow marks).
#include <cstdint>
#include <string>
#include <vector>

#include "AsmFixture.h"
#include "assembler/ErrorCodes.h"

namespace tarn {
namespace {

constexpr uint32_t kOrg = 0x8000;

struct EncCase {
  const char* name;
  std::vector<std::string> lines;  // after ORG
  std::vector<uint8_t> bytes;      // expected bytes; with an error, only their count
  int error = 0;                   // expected error code, 0 for success
  const char* warning = nullptr;   // expected text in the log
};

void PrintTo(const EncCase& c, std::ostream* os) {
  *os << c.name;
}

class EncodersTest : public AsmFixture {
 protected:
  // Assembles the case at kOrg with a label after it; gives the length.
  bool run(const std::vector<std::string>& body, int32_t& length) {
    std::vector<std::string> src{" org $8000"};
    src.insert(src.end(), body.begin(), body.end());
    src.push_back("after:");
    src.push_back(" nop");
    const bool ok = assemble(src);
    const TRec* after = assembly->symbols.FindSymbol("after");
    length = after ? after->Val.Int() - static_cast<int32_t>(kOrg) : -1;
    return ok;
  }

  void check(const EncCase& c) {
    SCOPED_TRACE(c.name);
    int32_t length = 0;
    const bool ok = run(c.lines, length);
    if (c.error == 0) {
      EXPECT_TRUE(ok) << joinedLog();
      EXPECT_EQ(bytes(kOrg, static_cast<int>(c.bytes.size())), c.bytes);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_TRUE(logHas(ErrorCodeText(c.error))) << "wanted " << c.error << "\n" << joinedLog();
    }
    EXPECT_EQ(length, static_cast<int32_t>(c.bytes.size())) << joinedLog();
    if (c.warning) {
      EXPECT_TRUE(logHas(c.warning)) << joinedLog();
    }
  }

  std::string joinedLog() {
    std::string s;
    for (const auto& l : log()) s += l + "\n";
    return s;
  }

  const TMemCell& cellAt(uint32_t addr) {
    return sharedImage().MemCells[sharedImage().MapAddressToCell(addr)];
  }
};

// One fresh assembler per case.
class EncoderCases : public EncodersTest, public ::testing::WithParamInterface<EncCase> {};

TEST_P(EncoderCases, AssemblesAsDocumented) {
  check(GetParam());
}

const char* const kCommaWarning = "I smell Orvanne... we don't need no stinkeen' comma ;)";

const EncCase kEdgeCases[] = {
    {"pseudo pair copy", {" ld bc,de"}, {0x42, 0x4B}},
    {"pseudo pair copy is not strict", {" qoStrict = 1", " ld bc,de"}, {}, Syntax_Error},
    {"pseudo index store", {" ld (ix+5),hl"}, {0xDD, 0x75, 0x05, 0xDD, 0x74, 0x06}},
    {"pseudo index store needs room for d+1", {" ld (ix+127),hl"}, {}, Syntax_Error},
    {"merge B then C", {" ld b,5,c,6"}, {0x01, 0x06, 0x05}},
    {"merge C then B", {" ld c,6,b,5"}, {0x01, 0x06, 0x05}},
    {"no merge across another load", {" ld b,5,a,1,c,6"}, {0x06, 0x05, 0x3E, 0x01, 0x0E, 0x06}},
    {"merge index halves keeps the prefix",
     {" ld a,1,ixl,2,ixh,3"},
     {0x3E, 0x01, 0xDD, 0x21, 0x02, 0x03}},
    {"LM shares out the bytes",
     {" lm a,b,c,d,$11223344"},
     {0x01, 0x33, 0x22, 0x3E, 0x11, 0x16, 0x44}},
    {"JR without comma after condition", {" jr nz $+10"}, {0x20, 0x08}},
    {"JR without comma under strict syntax",
     {" qoStrictSyntax = 1", " jr nz $+10"},
     {0x20, 0x08},
     208},
    {"DJNZ comma tolerated with a warning", {" djnz ,$"}, {0x10, 0xFE}, 0, kCommaWarning},
    {"BIT 7,A", {" bit 7,a"}, {0xCB, 0x7F}},
    {"BIT 8,A is out of range", {" bit 8,a"}, {0xCB, 0x47}, Range_Error},
    {"rotate with register copy", {" rlc (ix+2),b"}, {0xDD, 0xCB, 0x02, 0x00}},
    {"rotate of an index half", {" rlc ixh"}, {}, Syntax_Error},
    {"OUT (C),0 on NMOS", {" out (c),0"}, {0xED, 0x71}},
    {"OUT (C),0 on CMOS", {" emulate_spectrum \"CMOS\"", " out (c),0"}, {}, Syntax_Error},
    {"OUT (C),255 on CMOS", {" emulate_spectrum \"CMOS\"", " out (c),255"}, {0xED, 0x71}},
    {"LD I,I", {" ld i,i"}, {0xED, 0x77}},
    {"LD R,R", {" ld r,r"}, {0xED, 0x7F}},
    {"INC (HL+0)", {" inc (hl+0)"}, {0x34}},
    {"INC (HL+0) under strict", {" qoStrict = 1", " inc (hl+0)"}, {}, Syntax_Error},
    {"INC (HL+0) under strict syntax", {" qoStrictSyntax = 1", " inc (hl+0)"}, {}, Syntax_Error},
    {"INC (HL+1)", {" inc (hl+1)"}, {0x34}, Range_Error},
    {"RST 8", {" rst 8"}, {0xCF}},
    {"RST 9", {" rst 9"}, {0xCF}, Address_Error},
    {"PUSH nn on the Next", {" qoSupportNext = 1", " push $1234"}, {0xED, 0x8A, 0x12, 0x34}},
    {"PUSH nn needs the Next", {" push $1234"}, {}, Syntax_Error},
};

INSTANTIATE_TEST_SUITE_P(EdgeCases, EncoderCases, ::testing::ValuesIn(kEdgeCases));

// Pseudo instructions and our own operand forms, which no other assembler
// shares, so their bytes are kept here.
const EncCase kOwnForms[] = {
    {"LD BC,IX", {" ld bc,ix"}, {0xDD, 0x44, 0xDD, 0x4D}},
    {"LD DE,IY", {" ld de,iy"}, {0xFD, 0x54, 0xFD, 0x5D}},
    {"LD HL,BC", {" ld hl,bc"}, {0x60, 0x69}},
    {"LD HL,DE", {" ld hl,de"}, {0x62, 0x6B}},
    {"LD DE,HL", {" ld de,hl"}, {0x54, 0x5D}},
    {"LD IX,BC", {" ld ix,bc"}, {0xDD, 0x60, 0xDD, 0x69}},
    {"LD IY,DE", {" ld iy,de"}, {0xFD, 0x62, 0xFD, 0x6B}},
    {"LD HL,IX has no pseudo form", {" ld hl,ix"}, {}, Syntax_Error},
    {"LD DE,(IX+4)", {" ld de,(ix+4)"}, {0xDD, 0x5E, 0x04, 0xDD, 0x56, 0x05}},
    {"LD BC,(IY-128)", {" ld bc,(iy-128)"}, {0xFD, 0x4E, 0x80, 0xFD, 0x46, 0x81}},
    {"LD (IY+126),BC", {" ld (iy+126),bc"}, {0xFD, 0x71, 0x7E, 0xFD, 0x70, 0x7F}},
    {"LD HL,(IX+127)", {" ld hl,(ix+127)"}, {}, Syntax_Error},
    {"pseudo index load with a data label", {" ld hl,(ix+[lbl]2)"}, {}, 229},
    {"LD D,1,E,2 merges", {" ld d,1,e,2"}, {0x11, 0x02, 0x01}},
    {"LD L,1,H,2 merges", {" ld l,1,h,2"}, {0x21, 0x01, 0x02}},
    {"LD IYH,1,IYL,2 merges", {" ld iyh,1,iyl,2"}, {0xFD, 0x21, 0x02, 0x01}},
    {"H and IXL never merge", {" ld h,1,ixl,2"}, {0x26, 0x01, 0xDD, 0x2E, 0x02}},
    {"third load after a merge stays apart", {" ld b,1,c,2,b,3"}, {0x01, 0x02, 0x01, 0x06, 0x03}},
    {"a data label on the first value keeps loads apart",
     {" ld b,[v1]1,c,2"},
     {0x06, 0x01, 0x0E, 0x02}},
    {"a data label on the second value keeps loads apart",
     {" ld b,1,c,[v2]2"},
     {0x06, 0x01, 0x0E, 0x02}},
    {"loads in different statements never merge", {" ld b,1", " ld c,2"}, {0x06, 0x01, 0x0E, 0x02}},
    {"multiple loads of other kinds", {" ld a,b,(hl),a,hl,(1234)"}, {0x78, 0x77, 0x2A, 0xD2, 0x04}},
    {"(nn) needs a statement end: LD A,(4*5)+1 is immediate", {" ld a,(4*5)+1"}, {0x3E, 0x15}},
    {"LD A,(4*5)", {" ld a,(4*5)"}, {0x3A, 0x14, 0x00}},
    {"nested brackets inside a memory operand",
     {" ld a,((4)*5)+1", " ld a,((4)*5)"},
     {0x3E, 0x15, 0x3A, 0x14, 0x00}},
    {"nested brackets in a displacement", {" ld a,(ix+(2)*3)"}, {0xDD, 0x7E, 0x06}},
    {"LM with pairs and SP", {" lm sp,hl,$12345678"}, {0x21, 0x78, 0x56, 0x31, 0x34, 0x12}},
    {"LM index halves", {" lm ixh,ixl,$1234"}, {0xDD, 0x21, 0x34, 0x12}},
    {"LM register twice", {" lm b,b,$1234"}, {0x06, 0x12}, Syntax_Error},
    {"LM more than four bytes",
     {" lm bc,de,a,1"},
     {0x01, 0x00, 0x00, 0x11, 0x00, 0x00, 0x3E, 0x01},
     Range_Error},
    {"short ALU forms",
     {" add b", " adc (hl)", " sbc 5", " add a"},
     {0x80, 0x8E, 0xDE, 0x05, 0x87}},
    {"ALU with a redundant A",
     {" and a,b", " cp a,(ix+1)", " xor a"},
     {0xA0, 0xDD, 0xBE, 0x01, 0xAF}},
    {"short ALU form under strict", {" qoStrict = 1", " add b"}, {}, Syntax_Error},
    {"AND A under strict", {" qoStrict = 1", " and a"}, {0xA7}},
    {"NV and V conditions", {" jp nv,0", " ret v"}, {0xE2, 0x00, 0x00, 0xE8}},
    {"V under strict", {" qoStrict = 1", " ret v"}, {}, Syntax_Error},
    {"JP HL without brackets", {" jp hl", " jp iy"}, {0xE9, 0xFD, 0xE9}},
    {"JP HL under strict", {" qoStrict = 1", " jp hl"}, {}, Syntax_Error},
    {"JP (IX+0)", {" jp (ix+0)"}, {0xDD, 0xE9}},
    {"JP (IX+1)", {" jp (ix+1)"}, {}, Syntax_Error},
    {"JR with a condition it lacks", {" jr po,$"}, {}, Syntax_Error},
    {"JR out of reach plants the low byte", {" jr $+130"}, {0x18, 0x80}, Range_Error},
    {"JR comma under strict syntax", {" qoStrictSyntax = 1", " jr ,$"}, {}, Syntax_Error},
    {"IN with (BC)", {" in a,(bc)", " out (bc),e"}, {0xED, 0x78, 0xED, 0x59}},
    {"IN with (BC) under strict", {" qoStrict = 1", " in a,(bc)"}, {}, Syntax_Error},
    {"OUT (C),1", {" out (c),1"}, {}, Syntax_Error},
    {"port out of range", {" in a,(256)"}, {0xDB, 0x00}, Range_Error},
    {"IN B,(n) has no encoding", {" in b,(5)"}, {}, Syntax_Error},
    {"IM 3", {" im 3"}, {}, Syntax_Error},
    {"IM 2", {" im 2"}, {0xED, 0x5E}},
    {"multiple PUSH", {" push af,bc,ix"}, {0xF5, 0xC5, 0xDD, 0xE5}},
    {"multiple POP under strict", {" qoStrict = 1", " pop af,bc"}, {0xF1}, Syntax_Error},
    {"trailing comma after PUSH", {" push af,"}, {0xF5}, Syntax_Error},
    {"POP with a value", {" qoSupportNext = 1", " pop $1234"}, {}, Syntax_Error},
    {"PUSH nn with a data label warns",
     {" qoSupportNext = 1", " push [lbl]$1234"},
     {0xED, 0x8A, 0x12, 0x34},
     0,
     "Note that the Next ridiculously uses big endian data for this instruction!"},
    {"Z80N ADD forms",
     {" qoSupportNext = 1", " add hl,a", " add de,a", " add bc,a", " add hl,$1234", " add de,1",
      " add bc,2"},
     {0xED, 0x31, 0xED, 0x32, 0xED, 0x33, 0xED, 0x34, 0x34, 0x12, 0xED, 0x35, 0x01, 0x00, 0xED,
      0x36, 0x02, 0x00}},
    {"Z80N ADD needs the Next", {" add hl,a"}, {}, Syntax_Error},
    {"Z80N forms refused under strict",
     {" qoSupportNext = 1", " qoStrict = 1", " add de,a"},
     {},
     Syntax_Error},
    {"JP (C) on the Next", {" qoSupportNext = 1", " jp (c)"}, {0xED, 0x98}},
    {"ADC has no index form", {" adc ix,bc"}, {}, Syntax_Error},
    {"EX HL,DE is refused", {" ex hl,de"}, {}, Syntax_Error},
    {"EX AF,AF needs the prime", {" ex af,af"}, {}, Syntax_Error},
    {"SLL under strict", {" qoStrict = 1", " sll a"}, {}, Syntax_Error},
    {"LM under strict", {" qoStrict = 1", " lm b,c,1"}, {}, Syntax_Error},
    {"OUT (C),0 under strict", {" qoStrict = 1", " out (c),0"}, {}, Syntax_Error},
    {"IN (C) under strict", {" qoStrict = 1", " in (c)"}, {}, Syntax_Error},
    {"IN F,(C) and OUT (C),F", {" in f,(c)", " out (c),f"}, {0xED, 0x70, 0xED, 0x71}},
    {"index half under strict", {" qoStrict = 1", " ld a,ixh"}, {}, Syntax_Error},
    {"copy form under strict", {" qoStrict = 1", " set 1,(ix+2),a"}, {}, Syntax_Error},
    {"BIT has no copy form", {" bit 1,(ix+2),a"}, {}, Syntax_Error},
    {"bit number with a data label", {" set [lbl]1,a"}, {}, 229},
    {"restart with a data label", {" rst [lbl]8"}, {}, 229},
    {"LM value with a data label", {" lm b,c,[lbl]1"}, {}, 229},
    {"BIT without comma", {" bit 1 a"}, {}, Syntax_Error},
    {"displacement 128 after minus", {" ld a,(ix-128)"}, {0xDD, 0x7E, 0x80}},
    {"displacement 128 after plus", {" ld a,(ix+128)"}, {0xDD, 0x7E, 0x00}, Range_Error},
    {"displacement -129", {" ld a,(ix-129)"}, {0xDD, 0x7E, 0x00}, Range_Error},
    {"minus applies to the whole expression", {" ld a,(ix-1+2)"}, {0xDD, 0x7E, 0xFD}},
    {"simple displacement",
     {" qoSimpleDisplacementCalc = 1", " ld a,(ix-1+2)"},
     {0xDD, 0x7E, 0x01}},
    {"simple displacement limit",
     {" qoSimpleDisplacementCalc = 1", " ld a,(ix-128)", " ld a,(ix+128)"},
     {0xDD, 0x7E, 0x80, 0xDD, 0x7E, 0x00},
     Range_Error},
    {"byte limits", {" ld a,-128", " ld b,255"}, {0x3E, 0x80, 0x06, 0xFF}},
    {"byte out of range", {" ld a,256"}, {0x3E, 0x00}, Range_Error},
    {"byte below range", {" cp -129"}, {0xFE, 0x00}, Range_Error},
    {"word limits", {" ld hl,-32768", " ld sp,65535"}, {0x21, 0x00, 0x80, 0x31, 0xFF, 0xFF}},
    {"word out of range", {" ld hl,65536"}, {0x21, 0x00, 0x00}, Range_Error},
    {"register where a value belongs", {" ld b,i"}, {}, Syntax_Error},
    {"I outside LD", {" inc i"}, {}, Syntax_Error},
    {"INC (BC)", {" inc (bc)"}, {}, Syntax_Error},
    {"LD B,(nn) has no encoding", {" ld b,(1234)"}, {}, Syntax_Error},
    {"LD H,IXL has no encoding", {" ld h,ixl"}, {}, Syntax_Error},
    {"LD IXH,IYL has no encoding", {" ld ixh,iyl"}, {}, Syntax_Error},
    {"LD (HL),(HL)", {" ld (hl),(hl)"}, {}, Syntax_Error},
    {"LD (BC),B", {" ld (bc),b"}, {}, Syntax_Error},
    {"LD A,(C)", {" ld a,(c)"}, {}, Syntax_Error},
    {"LD without operands", {" ld"}, {}, Syntax_Error},
    {"CALL (HL)", {" call (hl)"}, {}, Syntax_Error},
    {"bracketed value is a value", {" call (1234)", " jr ($)"}, {0xCD, 0xD2, 0x04, 0x18, 0xFE}},
    {"range error ends a multiple load", {" ld b,300,c,5"}, {0x06, 0x00}, Range_Error},
};

INSTANTIATE_TEST_SUITE_P(OwnForms, EncoderCases, ::testing::ValuesIn(kOwnForms));

// The operand forms told apart by the item after "(" or after the A of ADD
// and AND. From the second pass on, that item is looked at in the kept items
// without reading it where it can be; the first pass, and every item a macro
// parameter or an alias may stand for, still read it and step back. Each
// form is assembled in every pass, so both ways must give the same.
const EncCase kLookAheadForms[] = {
    {"(HL) stored to, loaded and added",
     {" ld (hl),a", " ld a,(hl)", " add a,(hl)", " and (hl)", " inc (hl)"},
     {0x77, 0x7E, 0x86, 0xA6, 0x34}},
    {"(C) and (SP)", {" in a,(c)", " ex (sp),hl", " ld (bc),a"}, {0xED, 0x78, 0xE3, 0x02}},
    {"(HL without its bracket", {" ld a,(hl"}, {}, Syntax_Error},
    {"(HL followed by another item",
     {" ld a,(ix+1)", " ld a,(hl b"},
     {0xDD, 0x7E, 0x01},
     Syntax_Error},
    {"(HL) where only a value fits", {" call (hl)"}, {}, Syntax_Error},
    {"(HL+1) adds something", {" ld a,(hl+1)"}, {0x7E}, Range_Error},
    {"(IX+d)", {" ld (ix+5),a", " add a,(iy-2)"}, {0xDD, 0x77, 0x05, 0xFD, 0x86, 0xFE}},
    {"(IX+d without its bracket", {" ld a,(ix+5"}, {}, Syntax_Error},
    {"(IX+d) at the ends of the displacement's range, among more loads",
     {" ld a,(ix-128),b,(iy+127)", " ld (ix+1),a,(iy-1),b", " ld c,(ix--1)"},
     {0xDD, 0x7E, 0x80, 0xFD, 0x46, 0x7F, 0xDD, 0x77, 0x01, 0xFD, 0x70, 0xFF, 0xDD, 0x4E, 0x01}},
    {"(IX+d) after an error reported earlier in the statement",
     {" ld a,300,b,(ix+5)"},
     {0x3E, 0x00},
     Range_Error},
    {"(IX+d) whose number a radix reads", {" setradix 16", " ld a,(ix+0B),b,(iy-0B)"},
     {0xDD, 0x7E, 0x0B, 0xFD, 0x46, 0xF5}},
    {"(IX+d) past the top of the range", {" ld a,(ix+128)"}, {0xDD, 0x7E, 0x00}, Range_Error},
    {"(IX-d) past the bottom of the range", {" ld a,(ix-129)"}, {0xDD, 0x7E, 0x00}, Range_Error},
    {"(IX+d) with a second number", {" ld a,(ix+5 6)"}, {}, Syntax_Error},
    {"(IX+d) followed by more of an expression",
     {" ld a,(ix+5)+1"},
     {0xDD, 0x7E, 0x05},
     Syntax_Error},
    {"(IX+d) with a macro argument or a literal in a macro body",
     {"idx macro(dv)", " ld (ix+2),dv", " ld (iy+dv),3", " endm", " idx(7)"},
     {0xDD, 0x36, 0x02, 0x07, 0xFD, 0x36, 0x07, 0x03}},
    {"(IX)", {" ld a,(ix)", " jp (ix)"}, {0xDD, 0x7E, 0x00, 0xDD, 0xE9}},
    {"(IX) where only a value fits", {" jr (ix)"}, {}, Syntax_Error},
    {"(nn)", {" ld a,($1234)", " ld ($1234),a"}, {0x3A, 0x34, 0x12, 0x32, 0x34, 0x12}},
    {"(nn) into B", {" ld b,($1234)"}, {}, Syntax_Error},
    {"(expr)+1 is a value", {" ld a,(4*5)+1", " add a,(2)+1"}, {0x3E, 0x15, 0xC6, 0x03}},
    {"(expr)+1 is no destination", {" ld (1)+1,a"}, {}, Syntax_Error},
    {"A, of ADD and AND", {" add a,b", " and a,c"}, {0x80, 0xA1}},
    {"A alone, with a comment after it",
     {" add a", " and a ; note", " add a ; note"},
     {0x87, 0xA7, 0x87}},
    {"A alone before blanks, and at the end of a macro body",
     {"mix macro(val)", " and a", " endm", " mix(1)", " or a   ", " xor a\t", " adc a"},
     {0xA7, 0xB7, 0xAF, 0x8F}},
    {"A alone before comments of both kinds",
     {" xor a;x", " or a  ; y", " and a // z", " cp a;"},
     {0xAF, 0xB7, 0xA7, 0xBF}},
    {"A followed by a bracket", {" add a )"}, {0x87}, Syntax_Error},
    {"A alone under strict", {" qoStrict = 1", " add a"}, {}, Syntax_Error},
    {"a range error earlier in the statement stops a bracket form",
     {" ld a,300,(hl),a"},
     {0x3E, 0x00},
     Range_Error},
    {"a macro parameter standing for the register or the address",
     {"st macro(rx)", " ld (rx),a", " ld a,(rx)", " endm", " st(hl)", " st($1234)"},
     {0x77, 0x7E, 0x32, 0x34, 0x12, 0x3A, 0x34, 0x12}},
    {"an alias standing for the register",
     {"PTR alias hl", " ld (PTR),a", " ld a,(PTR)"},
     {0x77, 0x7E}},
    {"an alias standing for the comma", {"CM alias ,", " add a CM b", " and a CM c"}, {0x80, 0xA1}},
    {"an alias standing for the closing bracket", {"CL alias )", " ld (hl CL,a"}, {0x77}},
    // Looking past an alias text's end returns from the alias; stepping
    // back must enter it again, not go on after the alias's definition.
    {"an alias ending after the A of AND", {"AA alias and a", " AA", " AA ; x"}, {0xA7, 0xA7}},
    {"an alias standing for the A of ADD", {"AP alias a", " add AP", " add AP,c"}, {0x87, 0x81}},
    {"an alias standing for a bracketed value",
     {"P1 alias (1)", " ld a,P1+1", " ld a,P1"},
     {0x3E, 0x02, 0x3A, 0x01, 0x00}},
    {"an alias ending inside a bracketed value",
     {"P2 alias 1", " ld a,(P2)+1", " ld a,(P2)"},
     {0x3E, 0x02, 0x3A, 0x01, 0x00}},
    // Where the items looked at are made current as they were kept, the
    // reading must go on from them as from the items read one by one.
    {"(HL) among more loads of the line", {" ld (hl),a,(de),a,b,(hl)"}, {0x77, 0x12, 0x46}},
    {"A, and (HL) after colons and in a macro body",
     {"mix macro(val)", " add a,b", " ld (hl),a", " and a,(hl)", " adc a,(hl)", " ld a,val",
      " endm", " mix(7)", " add a,c : ld (hl),a : and a,(hl)"},
     {0x80, 0x77, 0xA6, 0x8E, 0x3E, 0x07, 0x81, 0x77, 0xA6}},
    {"A, followed by a stray item", {" add a,b c"}, {0x80}, Syntax_Error},
    {"(HL) followed by a stray item", {" ld (hl),a b"}, {0x77}, Syntax_Error},
};

INSTANTIATE_TEST_SUITE_P(LookAhead, EncoderCases, ::testing::ValuesIn(kLookAheadForms));

// A data label names the operand byte and leaves it writable; the opcode
// stays write-protected.
TEST_F(EncodersTest, DataLabelsNameWritableOperandBytes) {
  ASSERT_TRUE(assemble({" org $8000", " qoConstData = 1", " ld a,[speed]5",
                        " ld (ix+[ofs]3),[val]7", " ld hl,[ptr]$1234", " jr [rel]$"}))
      << joinedLog();
  const auto value = [&](const char* name) {
    const TRec* r = assembly->symbols.FindSymbol(name);
    return r ? r->Val.Int() : -1;
  };
  EXPECT_EQ(value("speed"), 0x8001);
  EXPECT_EQ(value("ofs"), 0x8004);
  EXPECT_EQ(value("val"), 0x8005);
  EXPECT_EQ(value("ptr"), 0x8007);
  EXPECT_EQ(value("rel"), 0x800A);
  EXPECT_EQ(bytes(0x8000, 11), (std::vector<uint8_t>{0x3E, 0x05, 0xDD, 0x36, 0x03, 0x07, 0x21, 0x34,
                                                     0x12, 0x18, 0xFE}));
  for (uint32_t a : {0x8001u, 0x8004u, 0x8005u, 0x8007u, 0x8008u, 0x800Au})
    EXPECT_NE(cellAt(a).Writable, 0) << std::hex << a;
  for (uint32_t a : {0x8000u, 0x8002u, 0x8003u, 0x8006u, 0x8009u})
    EXPECT_EQ(cellAt(a).Writable, 0) << std::hex << a;
}

// Data right after an instruction that falls through is worth a warning;
// after one that ends the flow, or a call to a routine listed by
// TARNDATAFOLLOWS, it is not.
struct FlowCase {
  const char* instruction;
  bool warns;
};

class FlowMarks : public EncodersTest, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(FlowMarks, DataAfterFallThroughWarns) {
  const FlowCase& c = GetParam();
  ASSERT_TRUE(assemble({" org $8000", " qoWarnFlow = 1", " tarndatafollows data_after, $10",
                        c.instruction, " db 1", "data_after: ret"}))
      << joinedLog();
  EXPECT_EQ(logHas("this creates data or space that could be executed"), c.warns) << joinedLog();
}

const FlowCase kFlowCases[] = {
    {" jp $", false},
    {" jp (hl)", false},
    {" jp hl", false},
    {" jr $", false},
    {" ret", false},
    {" reti", false},
    {" retn", false},
    {" jp z,$", true},
    {" jr nz,$", true},
    {" djnz $", true},
    {" ret z", true},
    {" call $9000", true},
    {" call data_after", false},
    {" call nz,data_after", false},
    {" rst $10", false},
    {" rst $18", true},
    {" ld a,1", true},
};

INSTANTIATE_TEST_SUITE_P(Flow, FlowMarks, ::testing::ValuesIn(kFlowCases));

// JR offsets count from the statement's own address, which is the address
// code is assembled for, not the one DISP plants it at.
TEST_F(EncodersTest, RelativeJumpsCountFromTheAssembledAddress) {
  ASSERT_TRUE(assemble({" org $8000", " disp $1000", " jr $+129", " djnz back", "back: jr nz,back",
                        " disp 0", "here: jr here"}))
      << joinedLog();
  EXPECT_EQ(bytes(0x9000, 6), (std::vector<uint8_t>{0x18, 0x7F, 0x10, 0x00, 0x20, 0xFE}));
  EXPECT_EQ(bytes(0x8006, 2), (std::vector<uint8_t>{0x18, 0xFE}));
}

// A macro argument ends at the "," after it on the invocation line: that
// comma is not the one the operands are separated by, in any pass.
TEST_F(EncodersTest, RegisterArgumentEndsAtTheInvocationsComma) {
  ASSERT_TRUE(assemble({"put macro(dst, val)", " ld dst, val", " and dst, val", " add dst, val",
                        " endm", " org 0x100", " put(a, 5)", " put(a, (hl))"}))
      << ::testing::PrintToString(log());
  EXPECT_EQ(bytes(0x100, 9),
            (std::vector<uint8_t>{0x3E, 0x05, 0xE6, 0x05, 0xC6, 0x05, 0x7E, 0xA6, 0x86}));
}

}  // namespace
}  // namespace tarn
