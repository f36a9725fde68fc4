/*
 * Carries the default key map inside the program and puts it on disk when it is missing. The text
 * is one flat list of lines split into blocks by "file" headers. The writer walks that list once,
 * gathers the lines of a block in memory and writes them out when the next header or the end of
 * the list is reached. Deleting the file is thus enough to have the defaults written by the next
 * call of the writer.
 */
#include "ide/DefaultFiles.h"

#include <cstdlib>
#include <fstream>

#include "platform/Files.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

// Each entry is one line without its line end, and an empty string gives a blank line. A line of
// content must not begin with "file", since the writer would take it for a new header. The order
// of the bindings matters, because by the map's own rule later lines win: CTRL with left is first
// bound to wordleft and further down to ToolEvent48, so the second one holds. F11 without
// modifiers likewise goes from Debug1 to ToolEvent11. Moving a section can therefore change what a
// key does.
constexpr const char* kEditorFiles[] = {
    "file keymap.dat",
    "; Key map of the source editors.",
    ";",
    "; One binding a line: SHIFT ALT CTRL KEY ACTION, separated by blanks or TABs.",
    "; Each modifier is 0 (not pressed), 1 (pressed) or x (either).",
    "; KEY is a key name (A..Z, 0..9, F1..F24, LEFT, RIGHT, UP, DOWN, HOME, END,",
    "; PAGEUP, PAGEDN, INS, DEL, BKSP, TAB, RET, ESC, SPACE, PAD0..PAD9, PAD+,",
    "; PAD-, PAD*, PAD/, PAD., PLUS, MINUS, COMMA, PERIOD, ...) or a key code.",
    "; ACTION is an editor command; an unknown command takes the key and does",
    "; nothing. Later lines override earlier ones for the same keys.",
    "; Lines starting with ; are comments.",
    ";",
    "; Delete this file (or use Delete EditorDef Files) to get the defaults back",
    "; at the next start.",
    ";",
    "; Words are case-insensitive; a line may hold further words, which are ignored.",
    ";",
    "; Tool events are handled by the main window:",
    ";   ToolEvent46        toggle insert mode",
    ";   ToolEvent47        set insert mode",
    ";   ToolEvent48/49     previous / next source tab",
    ";   ToolEvent4..36     the function-key commands of the window",
    ";",
    "; Lines commented out below are spare bindings: remove the ; to use them.",
    "",
    "; Debugging",
    ";SHIFT\tALT\tCTRL\tKEY\t\tACTION",
    "0\t0\t0\tF11\t\tDebug1",
    "1\t0\t0\tF11\t\tDebug2",
    "",
    "; Markers",
    ";SHIFT\tALT\tCTRL\tKEY\t\tACTION",
    "1\t0\t1\tM\t\tSetGeneralMarker",
    "1\t0\t1\t0\t\tSetMarker0",
    "1\t0\t1\t1\t\tSetMarker1",
    "1\t0\t1\t2\t\tSetMarker2",
    "1\t0\t1\t3\t\tSetMarker3",
    "1\t0\t1\t4\t\tSetMarker4",
    "1\t0\t1\t5\t\tSetMarker5",
    "1\t0\t1\t6\t\tSetMarker6",
    "1\t0\t1\t7\t\tSetMarker7",
    "1\t0\t1\t8\t\tSetMarker8",
    "1\t0\t1\t9\t\tSetMarker9",
    "1\t0\t1\tA\t\tSetMarker10",
    "1\t0\t1\tB\t\tSetMarker11",
    "1\t0\t1\tC\t\tSetMarker12",
    "1\t0\t1\tD\t\tSetMarker13",
    "1\t0\t1\tE\t\tSetMarker14",
    ";1\t0\t1\tF\t\tSetMarker15",
    "0\t0\t1\t0\t\tGotoMarker0",
    "0\t0\t1\t1\t\tGotoMarker1",
    "0\t0\t1\t2\t\tGotoMarker2",
    "0\t0\t1\t3\t\tGotoMarker3",
    "0\t0\t1\t4\t\tGotoMarker4",
    "0\t0\t1\t5\t\tGotoMarker5",
    "0\t0\t1\t6\t\tGotoMarker6",
    "0\t0\t1\t7\t\tGotoMarker7",
    "0\t0\t1\t8\t\tGotoMarker8",
    "0\t0\t1\t9\t\tGotoMarker9",
    "0\t0\t1\tA\t\tGotoMarker10",
    "0\t0\t1\tB\t\tGotoMarker11",
    "0\t0\t1\tC\t\tGotoMarker12",
    "0\t0\t1\tD\t\tGotoMarker13",
    "0\t0\t1\tE\t\tGotoMarker14",
    ";0\t0\t1\tF\t\tGotoMarker15",
    "",
    "; General purpose keys",
    ";SHIFT\tALT\tCTRL\tKEY\t\tACTION",
    "0\t0\t0\tBKSP\t\tBackspace",
    "0\t0\t0\tDEL\t\tDelete",
    "0\t0\t1\tN\t\tSplitLine",
    "0\t0\t0\tRET\t\tCarret",
    "0\t0\t1\tRET\t\tDupLine",
    "0\t0\t1\tY\t\tDeleteLine",
    "0\t0\t1\tA\t\tCombineLine",
    "0\t0\t0\tTAB\t\tTab",
    "1\t0\t0\tTAB\t\tBackTab",
    "0\t0\t1\tPAD+\t\tExpand",
    "1\t0\t1\tPLUS\t\tExpand",
    "0\t0\t1\tPAD-\t\tCollapse",
    "0\t0\t1\tMINUS\t\tCollapse",
    "1\t0\t1\tMINUS\t\tCollapse",
    "0\t0\t0\tINS\t\tToolEvent46",
    "1\t0\t1\tINS\t\tToolEvent47",
    ";0\t0\t1\tINS\t\tInsertOff",
    "",
    "; Undo/Redo",
    ";SHIFT\tALT\tCTRL\tKEY\t\tACTION",
    "0\t0\t1\tZ\t\tUndo",
    "0\t0\t1\tBKSP\t\tUndo",
    "1\t0\t1\tZ\t\tRedo",
    "1\t0\t1\tBKSP\t\tRedo",
    "",
    "; Set select modes",
    ";SHIFT\tALT\tCTRL\tKEY\t\tACTION",
    "0\t0\t1\tB\t\tSelectModeNext",
    "1\t0\t1\tB\t\tSelectModeStandard",
    "",
    "; Find/Replace/Search keys",
    ";SHIFT\tALT\tCTRL\tKEY\t\tACTION",
    "0\t0\t1\tF\t\tFind",
    "0\t0\t1\tR\t\tReplace",
    "0\t0\t1\tL\t\tFindNext",
    "0\t0\t1\tP\t\tFindPrev",
    "x\t0\t1\tPageup\t\tFindNextUp",
    "x\t0\t1\tPagedn\t\tFindNextDown",
    "",
    "; Clipboard operations",
    ";SHIFT\tALT\tCTRL\tKEY\t\tACTION",
    "0\t0\t1\tC\t\tCopyToClip",
    "0\t0\t1\tINS\t\tCopyToClip",
    "0\t0\t1\tX\t\tCutToClip",
    "0\t0\t1\tDEL\t\tCutToClip",
    "0\t0\t1\tV\t\tCopyFromClip",
    "1\t0\t0\tINS\t\tCopyFromClip",
    "",
    "; Movement keys",
    ";SHIFT\tALT\tCTRL\tKEY\t\tACTION",
    "x\t0\t0\tleft\t\tcurleft",
    "x\t0\t0\tright\t\tcurright",
    "x\t0\t0\tup\t\tcurup",
    "x\t0\t0\tdown\t\tcurdown",
    "x\t0\t1\tleft\t\twordleft",
    "x\t0\t1\tright\t\twordright",
    "x\t0\t0\tPageup\t\tPageup",
    "x\t0\t0\tPageDn\t\tPageDown",
    "x\t0\t0\tHOME\t\tGotoSOL",
    "x\t0\t0\tEND\t\tGotoEOL",
    "x\t0\t1\tHOME\t\tGotoSOF",
    "x\t0\t1\tEND\t\tGotoEOF",
    ";x\t0\t1\tup\t\tMoveUpToMark",
    ";x\t0\t1\tdown\t\tMoveDownToMark",
    "x\t0\t1\tup\t\tMoveUpToError",
    "x\t0\t1\tdown\t\tMoveDownToError",
    "x\t0\t1\tleft\t\tToolEvent48",
    "x\t0\t1\tright\t\tToolEvent49",
    "",
    "; Comment block",
    ";SHIFT\tALT\tCTRL\tKEY\t\tACTION",
    "x\t0\t1\tK\t\tCommentToggle",
    "",
    "; Tool keys",
    ";SHIFT\tALT\tCTRL\tKEY\t\tACTION",
    "0\tx\t0\tF1\t\tZoomFlip",
    "0\tx\t0\tF2\t\tZoomOn",
    "0\tx\t0\tF3\t\tZoomOff",
    "0\tx\t0\tF4\t\tToolEvent4",
    "0\tx\t0\tF5\t\tToolEvent5",
    "0\tx\t0\tF6\t\tToolEvent6",
    "0\tx\t0\tF7\t\tToolEvent7",
    "0\tx\t0\tF8\t\tToolEvent8",
    "0\tx\t0\tF9\t\tToolEvent9",
    "0\tx\t0\tF10\t\tToolEvent10",
    "0\tx\t0\tF11\t\tToolEvent11",
    "0\tx\t0\tF12\t\tToolEvent12",
    "0\tx\t1\tF1\t\tToolEvent13",
    "0\tx\t1\tF2\t\tToolEvent14",
    "0\tx\t1\tF3\t\tToolEvent15",
    "0\tx\t1\tF4\t\tToolEvent16",
    "0\tx\t1\tF5\t\tToolEvent17",
    "0\tx\t1\tF6\t\tToolEvent18",
    "0\tx\t1\tF7\t\tToolEvent19",
    "0\tx\t1\tF8\t\tToolEvent20",
    "0\tx\t1\tF9\t\tToolEvent21",
    "0\tx\t1\tF10\t\tToolEvent22",
    "0\tx\t1\tF11\t\tToolEvent23",
    "0\tx\t1\tF12\t\tToolEvent24",
    "1\tx\t0\tF1\t\tToolEvent25",
    "1\tx\t0\tF2\t\tToolEvent26",
    "1\tx\t0\tF3\t\tToolEvent27",
    "1\tx\t0\tF4\t\tToolEvent28",
    "1\tx\t0\tF5\t\tToolEvent29",
    "1\tx\t0\tF6\t\tToolEvent30",
    "1\tx\t0\tF7\t\tToolEvent31",
    "1\tx\t0\tF8\t\tToolEvent32",
    "1\tx\t0\tF9\t\tToolEvent33",
    "1\tx\t0\tF10\t\tToolEvent34",
    "1\tx\t0\tF11\t\tToolEvent35",
    "1\tx\t0\tF12\t\tToolEvent36",
    ";0\t0\t1\tTAB\t\tSetVariTabs",
    "0\t0\t1\tTAB\t\tToolEvent48",
    "1\t0\t1\tTAB\t\tToolEvent49",
    "",
    "; End of key map",
};

}  // namespace

// Only builds the path; the folder itself is created by the writer when it has a file to store.
std::string ProgramDataFolder() {
  // A variable that is set but empty counts as not set. Otherwise the path would become "/tarn" in
  // the root folder.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::string(xdg) + "/tarn";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.local/share/tarn";
  // With neither variable usable the folder is relative, so it depends on the current directory of
  // the process.
  return "tarn";
}

// The list is built on the first call and kept until the program ends, so callers may hold on to
// the reference.
const std::vector<std::string>& EditorFileLines() {
  static const std::vector<std::string> lines(std::begin(kEditorFiles), std::end(kEditorFiles));
  return lines;
}

bool WriteDefaultEditorFiles(const std::string& Folder, WindowServices* Window) {
  bool ok = true;
  std::string name, text;
  bool open = false;
  // Writes the block gathered so far, or does nothing when no block is open. A failure is noted in
  // ok and in the log, but the walk goes on, so one bad file does not keep later ones from being
  // written.
  const auto finish = [&] {
    if (!open) return;
    open = false;
    // The folder is created here rather than at the start, so a run that finds all files present
    // touches nothing on disk. If the folder cannot be made, the write is not tried.
    if (!platform::createFolders(Folder) || !platform::writeWholeFile(name, text)) {
      ok = false;
      if (Window)
        Window->model().mDebugMemo.add("Cannot write the default editor file " + name + ".");
    }
  };
  for (const std::string& line : EditorFileLines()) {
    if (line.compare(0, 4, "file") == 0) {
      // The previous block has to be written before name and text are reused for the new one.
      finish();
      // Position 5 is just after "file" and its blank: "file keymap.dat" gives "keymap.dat". The
      // length check keeps substr from throwing on a bare "file".
      const std::string file = line.size() > 5 ? line.substr(5) : std::string();
      // A header without a name leaves no block open, so the lines after it are dropped up to the
      // next header.
      if (file.empty()) continue;
      name = Folder + "/" + file;
      // Skipping here leaves open false, and the lines of the block pass by unused. This is what
      // protects a key map the user has edited. A folder of that name is left alone as well.
      if (platform::fileExists(name) || platform::folderExists(name)) continue;
      text.clear();
      open = true;
    } else if (open) {
      text += line;
      text += "\r\n";
    }
  }
  // The last block has no header after it to trigger the write.
  finish();
  return ok;
}

// A file that is already gone counts as success, since the wanted state is reached. The name must
// stay the same as the one in the header line of the embedded list, or the writer would not
// restore what was deleted here.
bool DeleteEditorDefFiles(const std::string& Folder) {
  const std::string name = Folder + "/keymap.dat";
  return !platform::fileExists(name) || platform::deleteFile(name);
}

}  // namespace tarn
