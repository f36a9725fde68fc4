#pragma once
// Setting a control of the window model by its name, as the command-line
// tools do with "--set cbReportEveryPass=1". Only the plain controls (check
// boxes, edits, number edits and the machine list) are settable.
#include <string>

namespace tarn {

struct WindowModel;

// Sets control Name to Value ("1"/"0", "true"/"false" for check boxes; a
// number for number edits and combMachineType; any text for edits). False,
// with Error filled, when there is no such control or the value does not
// fit it; the model is then unchanged.
bool SetModelControl(WindowModel& Model, const std::string& Name, const std::string& Value,
                     std::string& Error);

}  // namespace tarn
