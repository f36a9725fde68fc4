// The help window's text and the "Hints" page of the interactive
// disassembler, kept as data.
#include "disasm/KavraNewDialogs.h"

namespace tarn {

// Returns one string literal, joined by the compiler from the adjacent pieces. It lives as long as
// the program, so the caller must not free or change it. Each piece carries its own line break,
// and a piece added without one would run into the next line.
const char* KavraNewHelpText() {
  return "Kavra - the Z80 disassembler\n"
         "============================\n"
         "\n"
         "Kavra turns a raw binary file into source you can actually use: labels,\n"
         "comments, data where there is data and code where there is code.\n"
         "\n"
         "The old Kavra (the command-file form) still takes its very terse command\n"
         "file and keeps that old command set, so nothing you wrote for it breaks.\n"
         "\n"
         "Kavra New is the same disassembler core with a new interface: a grid\n"
         "with a row for every byte, where you say how each byte is to be read.\n"
         "Use it instead of the command-file form, or together with it - they do\n"
         "not get in each other's way.\n"
         "\n"
         "Kavra New is switched on by its own check box on the configuration page\n"
         "for the disassembler, independently of the command-file form.\n"
         "\n"
         "Hints and tips are on the \"Hints\" page of the Kavra New tab. Have fun.\n";
}

// The user's only description here of rules that live in other code, so a change there has to be
// carried over by hand. The column list follows the order of the grid titles. The two-digit DATA
// rule comes from btnKavraNewLoadClick, the search order for data operands from KavraNewByteLabel
// and KavraNewDataLabel, and the contents of sets 0 and 1 from KavraNewInitOffsetGrid. The pattern
// rules at the end are those of OverwriteExpandPattern.
const char* KavraNewHintsText() {
  // The columns are lined up with spaces, which needs a fixed-width font, and quotes inside the
  // text have to be escaped.
  return "Columns\n"
         "  ADDR      the address\n"
         "  DATA      the byte there (two digits inside the range)\n"
         "  TYPE      how the byte is read (letters below)\n"
         "  LABEL(C)  code label, or an expression such as Screen_Base+1\n"
         "  CODE      the disassembly (worked out, not editable)\n"
         "  COMMENT   comment text, without the ;\n"
         "  LABEL(D)  data label; data operands look here first\n"
         "  IX SET    offset set 0..F for (IX+d) from this row on\n"
         "  IY SET    offset set 0..F for (IY+d) from this row on\n"
         "  GOTO      the address the item names\n"
         "  FLAGS     0001: a blank line follows in the source\n"
         "\n"
         "Type letters\n"
         "  I  instruction       A  ASCII character   B  byte\n"
         "  W  word              L  word holding an address (labelled)\n"
         "  H  hex data byte     S  space (ds)        anything else: nothing\n"
         "  The further bytes of an instruction or word get type I and show\n"
         "  \"equ *-n\"; change the first row's type to split them again.\n"
         "\n"
         "Keys of the main grid\n"
         "  Ctrl+I  insert a TYPE entry at the current row (types move down)\n"
         "  Ctrl+D  delete the TYPE entry at the current row (types move up)\n"
         "  Ctrl+L  update the automatic labels\n"
         "  Ctrl+G  the Goto dialog\n"
         "  Enter   update the disassembly\n"
         "  Click on CODE or GOTO (or Ctrl+click anywhere) follows the GOTO\n"
         "  address; the return stack on the right takes you back.\n"
         "\n"
         "Offset sets\n"
         "  Sets 0 and 1 show displacements in decimal and in hex; sets 2..F\n"
         "  hold your own names (magnitudes: the sign comes from the code).\n"
         "  Names used get equ lines in the source.\n"
         "\n"
         "Popup menu\n"
         "  Goto (Addr)           jump to one of the preset addresses\n"
         "  Overwrite TYPE Block  write a type or a pattern into a block of rows\n"
         "\n"
         "Patterns use the letters A, B, W, L, S and I; W and L cover two bytes,\n"
         "a number before a letter repeats it, blanks are ignored.\n";
}

}  // namespace tarn
