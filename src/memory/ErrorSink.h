#pragma once
// Where the parts of the assembler that sit below the statement loop (the
// memory image, the evaluator's helpers) report a numbered error. The report
// procedures implement it.
namespace tarn {

class ErrorSink {
 public:
  virtual ~ErrorSink() = default;
  virtual void ReportError(int Code) = 0;
};

}  // namespace tarn
