#include "disasm/KavraHelp.h"

namespace tarn {

const std::vector<std::string>& KavraHelpLines() {
  static const std::vector<std::string> lines = {
      "Kavra reads the definition on the left one line at a time, twice: the first pass",
      "collects labels, comments and headers, the second writes the source on the right.",
      "Each line starts with its command letter; commands are case-sensitive and a line",
      "starting with a blank is not understood. Empty lines and lines starting with ; are",
      "skipped.",
      "",
      "Numbers are hexadecimal while \"Default to hex numbers\" is ticked ($ or % then",
      "selects decimal), decimal otherwise ($ or % then selects hexadecimal). Where a",
      "length or address is asked for you may also write @addr (up to that address),",
      "Tnn (up to and including the next byte nn) or . (the current address).",
      "",
      "f<file>      load a binary file at the current address (first pass only)",
      "o<addr>      set the current address and write an org line",
      "r<start> <end>  addresses in this range get automatic labels Lxxxx",
      ". <name>     a code label at the current address",
      "l<addr> <name>  a code label at addr (L does the same); no name just wants a label",
      "e<addr> <expr>  operands of value addr print as expr; no label is planted there",
      "d<value> <name> a data label: immediates of that value print as the name",
      "i<len>       disassemble instructions for len bytes",
      "b<len>       db lines, eight bytes each, using data labels; B<len> without them",
      "a<len>       db lines with the printable bytes as quoted text",
      "h<len> [n]   dh lines of hexadecimal digits, n bytes per line (32)",
      "w<len>       dw lines of words, as labels; W<len> as numbers",
      "s<len> <fill>  a ds line, reporting every byte that is not the fill value",
      "z<len>       a ds line without checking",
      "g<len>       dg lines, one byte per item; 2, 3 and 4 take that many bytes per item",
      "G <width> <off> <on>  items per dg line and the character codes for 0 and 1 bits",
      "C<addr> <text>  a comment on the line that covers addr",
      "H<addr> <text>  a header line before the line that covers addr",
      "c<text>      the text as a line of its own; _ writes an empty line",
      "t<set> [clear]  choose displacement name set 0..31 (clear empties it)",
      "x<d> <name>  (ix+d) prints as (ix+name) in the current set; y<d> <name> for iy",
      "[<count>     repeat the lines up to the matching ] count times",
      "Z            does nothing",
      "",
      "After the run, equ lines define every label that did not get a line of its own.",
  };
  return lines;
}

}  // namespace tarn
