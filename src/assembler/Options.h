#pragma once
// The predefined symbols that every pass starts with (the sixteen source
// options among them), and the option controls that a source declares on the
// window: each option statement finds its control again by a key built from
// the statement, so the user's setting survives from pass to pass and from
// assembly to assembly until the source stops declaring it.
#include <cstdint>
#include <string>

namespace tarn {

class Assembly;
struct OptionControl;

class OptionManager {
 public:
  explicit OptionManager(Assembly& assembly) : asm_(assembly) {}

  // At every pass start: the constants, folders, CP/M variables and the
  // source options, whose references then point into the new records; the
  // window's check boxes give the options their values.
  void DefinePredefinedSymbols();

  // At the start of every assembly.
  void ClearOptionReferences();
  // After a successful assembly: controls that no option statement of it
  // used go.
  void FreeUnreferencedOptions();
  // When the window saves its settings: every control goes and the panels
  // return to their design.
  void FreeOptionComponents();

  // Statement handlers; the four option statements take the pending label.
  void Directive_OptionBool();
  void Directive_OptionInt();
  void Directive_OptionFloat();
  void Directive_OptionList();
  void Directive_OptionSize();

  std::string OptionKeyText(const std::string& LabelName, int32_t X, int32_t Y,
                            const std::string& Caption, const char* Kind) const;
  // The first control with that key, marked as used; null when none.
  bool FindOptionComponent(const std::string& Key, OptionControl*& Comp);
  void SetAssemblePanelHeight(int32_t H);

 private:
  enum class OptionKind { Bool, Int, Float, List };
  void optionStatement(OptionKind Kind);
  bool comma(bool bConsume);
  OptionControl& createControl(OptionKind Kind, const std::string& Key, const std::string& Caption,
                               int32_t X, int32_t Y);

  Assembly& asm_;
};

}  // namespace tarn
