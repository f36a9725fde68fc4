#include "emulation/core/DataBPEngine.h"

#include <algorithm>

#include "assembler/SourceOptions.h"
#include "assembler/Tokens.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {

DataBPEngine::DataBPEngine(Z80Registers& registers, MemoryImage& memory, WindowServices& window,
                           const TokenTable& tokens)
    : window_(window), vm_(registers, memory, window, Context), compiler_(tokens) {}

namespace {
std::unique_ptr<TokenTable> makeTokens() {
  auto t = std::make_unique<TokenTable>();
  t->InitTokens();
  return t;
}
}  // namespace

DataBPEngine::DataBPEngine(Z80Registers& registers, MemoryImage& memory, WindowServices& window)
    : ownTokens_(makeTokens()),
      window_(window),
      vm_(registers, memory, window, Context),
      compiler_(*ownTokens_) {}

DataBPEngine::~DataBPEngine() = default;

bool DataBPEngine::DataBP_Evaluate(int Program) {
  if (Program < 1 || Program > kDataBPProgramCount) return false;
  DataBPProgram& p = programs_[static_cast<std::size_t>(Program)];
  if (!p.Valid) return false;
  const bool hit = vm_.run(p);
  const DataBPOutput& out = vm_.output();
  if (out.MessageStarted) window_.EmulationMsg(out.Message);
  if (out.LineStarted) writeLine(out.LineFile, out.Line);
  return hit;
}

void DataBPEngine::writeLine(int file, const std::string& line) {
  if (file < 1 || file > kDataBPOutputFileCount) return;
  TDebugOutputFile& f = files_[static_cast<std::size_t>(file)];
  if (!f.bIsOpen) {
    if (!f.bCanBeOpened) return;
    auto stream = std::make_unique<std::ofstream>(f.FN, std::ios::binary | std::ios::trunc);
    if (!stream->is_open()) {
      f.bCanBeOpened = false;  // given up silently until the next reset
      return;
    }
    f.FS = std::move(stream);
    f.bIsOpen = true;
  }
  // Each line goes out whole at once, so that a program reading the file
  // while the machine runs sees complete lines.
  f.FS->write(line.data(), static_cast<std::streamsize>(line.size()));
  f.FS->write("\r\n", 2);
  f.FS->flush();
}

void DataBPEngine::DataBP_CompileAll() {
  if (!DataBP_Ready) return;
  DataBP_ResetOutputFiles();
  WindowModel& model = window_.model();
  for (int n = 1; n <= kDataBPProgramCount; ++n) DataBP_Compile(n, model.mDBPn(n));
}

void DataBPEngine::DataBP_Compile(int n, const Memo& Source) {
  if (!DataBP_Ready || n < 1 || n > kDataBPProgramCount) return;
  WindowModel& model = window_.model();
  DataBPProgram& p = programs_[static_cast<std::size_t>(n)];
  std::vector<std::string>& errors = errors_[static_cast<std::size_t>(n)];
  errors.clear();
  if (!model.cbEnableDataBreakpoints) {
    p.Valid = false;
    return;
  }
  DataBPLexOptions lex;
  if (options_) {
    lex.Escapes = *options_->qoSupportStringEscapes != 0;
    lex.WarnLeadingZero = *options_->qoWarnLeadingZero != 0;
  } else {
    lex.Escapes = model.cbSupportStringEscapes;
    lex.WarnLeadingZero = false;
  }
  lex.Warnings = &model.mDebugMemo;
  compiler_.compile(p, Source, model.mDataBP_Report, symbols_, lex);
  // An empty program does not compile either, and means no condition.
  const auto& text = Source.lines();
  const bool blank = std::all_of(text.begin(), text.end(), [](const std::string& l) {
    return l.find_first_not_of(" \t\r") == std::string::npos;
  });
  if (p.Valid || blank) return;
  const std::vector<std::string>& report = model.mDataBP_Report.lines();
  const std::size_t k =
      std::min(report.size(), static_cast<std::size_t>(compiler_.errorLineCount()));
  errors.assign(report.begin(), report.begin() + static_cast<std::ptrdiff_t>(k));
  // A program too long for its slots fails without an error line.
  if (errors.empty()) errors.push_back("too many operations");
}

void DataBPEngine::DataBP_InitOutputFiles() {
  for (TDebugOutputFile& f : files_) {
    f.FS.reset();
    f.FN.clear();
    f.bCanBeOpened = false;
    f.bIsOpen = false;
  }
}

void DataBPEngine::DataBP_ResetOutputFiles() {
  for (TDebugOutputFile& f : files_) {
    if (!f.bIsOpen) continue;
    f.FS.reset();
    f.FN.clear();
    f.bCanBeOpened = false;
    f.bIsOpen = false;
  }
  const WindowModel& model = window_.model();
  for (int k = 1; k <= kDataBPOutputFileCount; ++k) {
    const std::string& name = model.eBP_Output_FN[static_cast<std::size_t>(k)];
    if (name.empty()) continue;
    TDebugOutputFile& f = files_[static_cast<std::size_t>(k)];
    f.FN = name;
    f.bCanBeOpened = true;
    f.bIsOpen = false;
    f.FS.reset();
  }
}

}  // namespace tarn
