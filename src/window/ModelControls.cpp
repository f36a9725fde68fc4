/*
 * Finds a model field by its control's name and stores a value parsed from text. Three tables pair
 * names with member pointers, one table for each field type, and SetModelControl searches them in
 * turn before it handles the two integer controls by hand. Each value is checked before it is
 * stored, so a refused one leaves the model as it was.
 */
#include "window/ModelControls.h"

#include <cmath>
#include <cstdint>

#include "platform/NumberText.h"
#include "window/WindowModel.h"

namespace tarn {

namespace {

struct BoolControl {
  const char* name;
  // A pointer to member, not to an object, so one constant table serves whichever model is passed
  // in.
  bool WindowModel::*field;
};
struct TextControl {
  const char* name;
  std::string WindowModel::*field;
};
struct NumberControl {
  const char* name;
  double WindowModel::*field;
  // Both bounds are inclusive, and the error text quotes them.
  double lo, hi;
};

// A check box can be set by name only if it has a row here; the name must match exactly, including
// case.
constexpr BoolControl kBools[] = {
    {"cbReportEveryPass", &WindowModel::cbReportEveryPass},
    {"cbDetailedReports", &WindowModel::cbDetailedReports},
    {"cbShowWarningsInSource", &WindowModel::cbShowWarningsInSource},
    {"cbShowAssembleTimes", &WindowModel::cbShowAssembleTimes},
    {"cbStrictMode", &WindowModel::cbStrictMode},
    {"cbORG_Change", &WindowModel::cbORG_Change},
    {"cbAllowFloatingLabels", &WindowModel::cbAllowFloatingLabels},
    {"cbSilentLeadingZero", &WindowModel::cbSilentLeadingZero},
    {"cbExecutingChecks", &WindowModel::cbExecutingChecks},
    {"cbStringIndexFromZero", &WindowModel::cbStringIndexFromZero},
    {"cbLogicOperatorHighPriority", &WindowModel::cbLogicOperatorHighPriority},
    {"cbSupportStringEscapes", &WindowModel::cbSupportStringEscapes},
    {"cbSimpleDisplacementCalc", &WindowModel::cbSimpleDisplacementCalc},
    {"cbThenEmulateNotTorvex", &WindowModel::cbThenEmulateNotTorvex},
    {"cbUseTStates", &WindowModel::cbUseTStates},
    {"cbEmulateTrapping", &WindowModel::cbEmulateTrapping},
    {"cbStepLDIREtc", &WindowModel::cbStepLDIREtc},
    {"cbEnableDataBreakpoints", &WindowModel::cbEnableDataBreakpoints},
    {"cbFollowExecution", &WindowModel::cbFollowExecution},
    {"cbAllowNoises", &WindowModel::cbAllowNoises},
    {"cbSeparateDirs", &WindowModel::cbSeparateDirs},
    {"cbForceCPMNamesToUpperCase", &WindowModel::cbForceCPMNamesToUpperCase},
    {"cbExtraDebuggingTab", &WindowModel::cbExtraDebuggingTab},
};

constexpr TextControl kTexts[] = {
    {"eCPM_Path", &WindowModel::eCPM_Path},
    {"eRomFolder", &WindowModel::eRomFolder},
    {"eCPM_File0", &WindowModel::eCPM_File0},
    {"eCPM_File1", &WindowModel::eCPM_File1},
    {"eCPM_File2", &WindowModel::eCPM_File2},
    {"eCPM_SendFilepath", &WindowModel::eCPM_SendFilepath},
    {"eCPM_SendFilename", &WindowModel::eCPM_SendFilename},
    {"eCPMDefaultDrive", &WindowModel::eCPMDefaultDrive},
    {"eScreenFN", &WindowModel::eScreenFN},
    {"eLoadSpectrumScreen", &WindowModel::eLoadSpectrumScreen},
};

constexpr NumberControl kNumbers[] = {
    {"jceNumSoundBuffers", &WindowModel::jceNumSoundBuffers, 4, 14},
    {"jceBackupCount", &WindowModel::jceBackupCount, 0, 1e6},
    {"jceTTR_Label", &WindowModel::jceTTR_Label, 0, 1e6},
};

}  // namespace

// The first matching name decides the result: a bad value returns false there and no later table
// is tried. Error is written only on failure, so on success it keeps whatever the caller had in
// it.
bool SetModelControl(WindowModel& Model, const std::string& Name, const std::string& Value,
                     std::string& Error) {
  for (const auto& c : kBools) {
    if (Name != c.name) continue;
    // Only these spellings count: "True" or "yes" is refused with an error.
    if (Value == "1" || Value == "true" || Value == "TRUE") {
      Model.*(c.field) = true;
    } else if (Value == "0" || Value == "false" || Value == "FALSE") {
      Model.*(c.field) = false;
    } else {
      Error = Name + " is a check box: give 1 or 0, not \"" + Value + "\"";
      return false;
    }
    return true;
  }
  for (const auto& c : kTexts) {
    if (Name != c.name) continue;
    // Any text is accepted, an empty one included, so an edit can be blanked this way.
    Model.*(c.field) = Value;
    return true;
  }
  double v = 0;
  for (const auto& c : kNumbers) {
    if (Name != c.name) continue;
    // For jceNumSoundBuffers, 4 and 14 pass while 3 and 15 are refused.
    if (!platform::parseWholeDecimal(Value, v) || v < c.lo || v > c.hi) {
      // The casts keep std::to_string from printing decimals: 1e6 reads as 1000000 instead of
      // 1000000.000000.
      Error = Name + " needs a number from " + std::to_string(static_cast<int>(c.lo)) + " to " +
              std::to_string(static_cast<int64_t>(c.hi)) + ", not \"" + Value + "\"";
      return false;
    }
    Model.*(c.field) = v;
    return true;
  }
  // These two fields are int and int64_t, so they do not fit the table of double members and need
  // their own whole-number check.
  if (Name == "jceKeloBaud" || Name == "combMachineType") {
    const bool machine = Name == "combMachineType";
    // The floor comparison refuses fractions such as 2.5, which the casts below would otherwise
    // cut to 2. For the machine list, -1 is accepted too and means that no item is selected.
    if (!platform::parseWholeDecimal(Value, v) || v != std::floor(v) || v < (machine ? -1 : 1) ||
        v > (machine ? 18 : 1e9)) {
      Error = machine
                  ? "combMachineType needs a machine list item from 0 to 18, not \"" + Value + "\""
                  : "jceKeloBaud needs a positive whole number, not \"" + Value + "\"";
      return false;
    }
    if (machine)
      Model.combMachineType = static_cast<int>(v);
    else
      Model.jceKeloBaud = static_cast<int64_t>(v);
    return true;
  }
  // Reached only when no table and neither integer control has the name.
  Error = "There is no control named \"" + Name + "\"";
  return false;
}

}  // namespace tarn
