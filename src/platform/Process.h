#pragma once
// Running a command line through the system's command interpreter
// ("/bin/sh -c"), as the assembler's invoke directive asks.
#include <string>

namespace tarn::platform {

// Starts the interpreter on Command in Folder (the current folder when
// empty), its standard input being ours. With bWait, its standard output and
// error are read (and dropped) until it closes them, so it cannot block on a
// full pipe, and the call returns when it has ended. Without bWait it runs on
// by itself, its output going nowhere. False only when the interpreter could
// not be started (or the folder could not be entered); the command's own exit
// status does not matter.
bool runShellCommand(const std::string& Command, const std::string& Folder, bool bWait);

}  // namespace tarn::platform
