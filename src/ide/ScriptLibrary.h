#pragma once
// The script function library. The window creates one interpreter at start
// and registers the library into it; no script is ever parsed or run, so the
// interpreter here is only the registry the library needs: named functions,
// named variables, and a way to call a function with a list of values.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarn {

class WindowServices;
class MemoryImage;

// A number (80-bit float) or an 8-bit string. Name is "VAR" for an argument
// passed as a variable, which a function may change.
struct ScriptValue {
  enum class Kind { Number, String };
  Kind kind = Kind::Number;
  long double Num = 0;
  std::string Str;
  std::string Name;

  static ScriptValue number(long double v) { return {Kind::Number, v, {}, {}}; }
  static ScriptValue string(std::string s) { return {Kind::String, 0, std::move(s), {}}; }
  static ScriptValue var(ScriptValue v) {
    v.Name = "VAR";
    return v;
  }
  bool isNumber() const { return kind == Kind::Number; }
  bool isString() const { return kind == Kind::String; }
  bool isVar() const { return Name == "VAR"; }
  void setNumber(long double v) {
    kind = Kind::Number;
    Num = v;
    Str.clear();
  }
  void setString(std::string s) {
    kind = Kind::String;
    Str = std::move(s);
    Num = 0;
  }
};

// A conversion error raised inside a function ("'x' is not a valid integer
// value"); the call fails with its text.
class EScriptConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TPasCalc;
// True when the function accepted its arguments; on false Result is unset.
using TScriptFunction = bool (*)(TPasCalc& Calc, std::vector<ScriptValue>& Args,
                                 ScriptValue& Result);

class TPasCalc {
 public:
  // Window receives Report; Memory is what Mem reads and writes. Either may
  // be missing: Report then drops its text and Mem answers 0.
  explicit TPasCalc(WindowServices* Window = nullptr, MemoryImage* Memory = nullptr)
      : window(Window), memory(Memory) {}

  void SetFunction(const std::string& Name, TScriptFunction Function);
  // Calls a registered function (names ignore case). False for an unknown
  // name, rejected arguments or a conversion error (lastError() tells).
  bool Call(const std::string& Name, std::vector<ScriptValue>& Args, ScriptValue& Result);
  const std::vector<std::string>& FunctionNames() const { return order_; }
  const std::string& lastError() const { return lastError_; }

  // Interpreter variables, by upper-case name.
  bool VarByName(const std::string& Name, ScriptValue& Value) const;
  void SetVarNum(const std::string& Name, long double Value);
  void SetVarStr(const std::string& Name, const std::string& Value);

  WindowServices* window;
  MemoryImage* memory;

 private:
  std::map<std::string, TScriptFunction> functions_;
  std::vector<std::string> order_;
  std::map<std::string, ScriptValue> vars_;
  std::string lastError_;
};

// Registers the 62 library functions, in the library's order.
void RegisterScriptFunctions(TPasCalc& Interpreter);

// Dates are days since 30 December 1899, the time of day its fraction.
long double EncodeScriptDate(int Year, int Month, int Day);
// "yyyy-mm-dd" and "hh:nn:ss", the program's date and time formats.
std::string ScriptDateToStr(long double Date);
std::string ScriptTimeToStr(long double Time);

}  // namespace tarn
