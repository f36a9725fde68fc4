#pragma once
// The editors' default files ("keymap.dat"), kept in the program and written
// into the program's data folder on a start that finds them missing. A file
// the user has edited is never overwritten.
#include <string>
#include <vector>

namespace tarn {

class WindowServices;

// The program's data folder: $XDG_DATA_HOME/tarn, else ~/.local/share/tarn.
std::string ProgramDataFolder();

// The embedded default files, in blocks: a line "file <name>" and the lines
// of that file.
const std::vector<std::string>& EditorFileLines();

// Writes every default file missing from Folder (created when missing), each
// line ended by CR LF. Files that cannot be written are named in a message to
// the output log of Window (when given); the answer is false then.
bool WriteDefaultEditorFiles(const std::string& Folder, WindowServices* Window);

// The "Delete EditorDef Files" button: removes "keymap.dat" from Folder; the
// next start writes it again. False when it was there and could not be removed.
bool DeleteEditorDefFiles(const std::string& Folder);

}  // namespace tarn
