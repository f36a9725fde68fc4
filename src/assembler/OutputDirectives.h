#pragma once
// The statements that queue output files, import files, print to the output
// log, raise errors of their own and ask for a block to be packed. The output
// statements only fill records of the output-file queue (in the output pass);
// the writers run after the assembly has succeeded.
#include <cstdint>
#include <string>
#include <vector>

#include "assembler/OutputQueue.h"
#include "assembler/Tokens.h"

namespace tarn {

class Assembly;

// The operands of TARNCOMPRESS, kept for the driver.
struct TCompressRequest {
  uint32_t Start = 0;
  uint32_t End = 0;
  uint32_t Execute = 0;
  uint32_t Destination = 0x5B00;
  uint32_t Flags = 0;
};

class OutputDirectives {
 public:
  // Connects the evaluator to the queue of the same assembly.
  explicit OutputDirectives(Assembly& assembly);

  // Runs the statement of token t (the keyword has been consumed); false
  // when t is none of these statements.
  bool Directive(TToken t);

  // Assembly start: the symbol-list options and the comparison flag start
  // afresh.
  void StartAssembly();

  // The symbol-list options of the last EXPORT_SYM, for the symbol tab.
  uint32_t SymbolExportOptions = 0;
  // IMPORT_COMPARISON loaded data into the comparison bytes.
  bool bComparisonData = false;
  TCompressRequest Compress;
  // Where the packed data of the last compression ends; code after
  // TARNCOMPRESS continues there.
  uint32_t CompressOutputAddress = 0x5B00;

  // The most OUTPUT_NEX_DATA collects in one statement.
  static constexpr std::size_t kNexDataLimit = 0x300000;

 private:
  // Output statements.
  void outputSnapshot(TFileKind kind);
  void outputTape(TFileKind kind);
  void outputTapeAuto(TFileKind kind);
  void outputTapeBlock();
  void outputBin();
  void outputHex();
  void outputRange(TFileKind kind);
  void outputDH();
  void outputUnit();
  void outputC();
  void outputKelo();
  void outputList();
  void outputText();
  void outputMap();
  void exportSym();
  void outputNex();
  void outputNexScreen();
  void outputNexPalette();
  void outputNexData();
  void invoke();
  void fileOperation(TFileKind kind);
  void deleteFile();

  // Import statements (ImportDirectives.cpp).
  void importBin(bool bComparison);
  // Error 245 for name, written in the source, that did not read at path.
  void reportUnread(const std::string& name, const std::string& path, const std::string& hint);
  // The most bytes an IMPORT_BIN can plant: to the end of the counter's
  // segment, or with a start of its own as many as the image has cells.
  int64_t importRoom(bool bHaveStart);
  void importHex();
  void importCpm();
  // Plants n bytes: at PC as plain data without a start, else at start as
  // writable data with the profile mark (output pass only).
  void plantImport(const uint8_t* data, uint32_t n, bool bHaveStart, uint32_t start);

  // Print and error statements (PrintDirectives.cpp).
  void print(TToken t);
  void raiseError(bool bHex);
  // The line of TARNPRINT (mode 0), TARNPRINTHEX (1) or TARNPRINTROMAN (2).
  std::string printLine(int mode);
  void compress();

  // Operand helpers. Each returns false after an error, with the rest of the
  // statement skipped.
  bool fileName(std::string& name, bool bResolveEmpty = true);
  bool stringOperand(std::string& out);
  bool integer(int32_t& out);
  bool positive(int32_t& out, const std::string& what);
  bool comma();
  bool failed() const;
  void fail(int code);
  // The entry for a queued output: by name unless bNew; error 212 when the
  // table is full (silent when bQuiet). Below 1 when none.
  int queueEntry(const std::string& name, bool bNew, TFileKind kind, bool bQuiet = false);
  // Empties the fields a data entry does not use and sets the range.
  static void setDataEntry(TFILE_Def& e, TFileKind kind, const std::string& name, int32_t start,
                           int32_t length);
  void warn(const std::string& text);
  void executeWarning(int32_t execute);
  bool tapeBlock(int32_t& base, int32_t& length);
  void setPCRegister(int32_t pc);
  void setSPRegister(int32_t sp);

  Assembly& asm_;
  int errorsAtStart_ = 0;
  std::vector<uint8_t> nexData_;
  std::vector<uint8_t> cpmBuffer_;
};

}  // namespace tarn
