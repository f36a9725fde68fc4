#pragma once
// Small services shared by the assembler, the writers, the machines and the
// main window: file names relative to the main source or the program, backups
// of sources, Roman numerals, number parsing, rounding and the logs.
//
// Paths use "/" as the separator. A "\" in a name written in a source is read
// as "/", so sources written with Windows names keep working.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Files.h"
#include "window/SourceTable.h"
#include "window/WindowModel.h"

namespace tarn {

// Paths.

// Folder of the program + name; name is appended even when it is a full path.
std::string ExeRelativePath(const std::string& name);
// As ExeRelativePath, from the folder of the main source when that file exists.
std::string SourceRelativePath(const SourceTable& sources, const std::string& name);
// name as written when it has a folder or drive part ("\" or ":") or is
// absolute; otherwise made source-relative, so data/level.bin lands in the
// main source's folder.
std::string ResolveSourcePath(const SourceTable& sources, const std::string& name);
void ResolveSourcePathInPlace(const SourceTable& sources, std::string& name);
// Folder of the program, ending with "/".
std::string ExeFolder();
// Folder of the main source, ending with "/"; empty when that file does not exist.
std::string SourceFolder(const SourceTable& sources);
// Creates the folder of fileName and every missing folder above it; failures are ignored.
void ForceFileDir(const std::string& fileName);
// The folder that name, written in a source, was looked for in when it
// resolved to path, as a message shows it.
std::string SearchedFolder(const std::string& path, const std::string& name);
// The end of the text of error 245 ("File Not Found") for a file that did
// not read: the name as written, what is wrong, and the folder searched.
std::string FileProblemText(const std::string& name, platform::FileFault fault,
                            const std::string& folder);

// Keeps count rotating copies of fileName under "TarnBak" beside it; backup 1
// is the newest. Nothing happens when count < 1 or the file does not exist.
void SaveBackups(const WindowModel& window, const std::string& fileName, int count);

// Numbers and text.

std::string IntToRoman(int n);
// Throws std::invalid_argument("Invalid character: c") for a non-Roman character.
int RomanToInt(std::string_view text);
// Value of the leading run of digits (64-bit, wrapping), default when there is none.
int64_t ParseDecimal(std::string_view text, int64_t def);
int64_t ParseHex(std::string_view text, int64_t def);
// x + 0.000001 rounded to the nearest integer, ties to even.
int64_t SafeRound(long double x);
// Runs of blanks become one blank.
std::string CollapseSpaces(std::string_view text);
// Parse a signed number at the 1-based index and leave index after its last
// digit. Hex-default reads bare digits as hexadecimal and "%"/"$" numbers as
// decimal; dec-default the other way round. False at the end of the text or
// when a hexadecimal number has no digit.
bool ParseNumberHexDefault(std::string_view text, int& index, int64_t& value);
bool ParseNumberDecDefault(std::string_view text, int& index, int64_t& value);
// Advances the 1-based index past blanks and tabs, stopping at the end of the text.
void SkipBlanks(std::string_view text, int& index);
// b for 32 <= b < 128, "." otherwise.
char PrintableChar(uint8_t b);

// Logging and display.

// Blanks as wide as the disassemblers' label column.
std::string LabelColumnIndent(const WindowModel& window);
// Appends line to mUserDebug when the extra debugging tab is ticked.
void UserDebugLog(WindowModel& window, const std::string& line);
// Logs the TZX address error to mDebugMemo; the result is always 0.
int ReportTZXAddressError(WindowModel& window);
void ShowEmulatorCounters(WindowModel& window, uint64_t ProfileTotal, uint32_t FrameTStates);

}  // namespace tarn
