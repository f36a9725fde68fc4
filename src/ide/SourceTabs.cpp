/*
 * Keeps a fixed table of source records in step with the pages of a tab widget, one editor to each
 * page, and moves text between files, editors and the records' Lines. A source comes in through
 * AddSource, which resolves its path, reuses a record that already has it or builds an editor in
 * the first free one, then copies the text to Lines. Record index and page index must stay equal,
 * so pages are inserted at the record's index and freed from the top down. Lines is a snapshot:
 * edits reach it when one of the copy methods runs. The editors hold pointers into this object for
 * the shared modes, so they must not outlive it.
 */
#include "ide/SourceTabs.h"

#include <QFrame>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "assembler/CommonServices.h"
#include "ide/SourceTabsEditor.h"
#include "ide/WordLists.h"
#include "platform/Files.h"
#include "window/WindowModel.h"

namespace tarn {

namespace {
constexpr int kMax = SourceTable::kMaxSources;

// Splits at either kind of slash, so "inc\b.asm" and "inc/b.asm" both give "b.asm"; a name without
// a slash comes back whole.
std::string baseName(const std::string& path) {
  const auto p = path.find_last_of("/\\");
  return p == std::string::npos ? path : path.substr(p + 1);
}

// Looks at the last three characters only, in either case; this alone decides between the document
// and the plain text format on load and save.
bool endsWithQlx(const std::string& name) {
  if (name.size() < 3) return false;
  std::string tail = name.substr(name.size() - 3);
  // The unsigned char parameter matters: toupper is undefined for the negative values a plain char
  // can hold.
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return tail == "QLX";
}
}  // namespace

// The unnamed main source gets its record and tab here, so editor 0 exists before any file is
// opened. An empty name passes AddSource only because bIsMain is true.
SourceTabs::SourceTabs(SourceTable& Sources_, WindowModel& Model_, const EditorWordTables* Words_,
                       QWidget* Parent)
    : Sources(Sources_), Model(Model_), Words(Words_), pcTarn(new QTabWidget(Parent)) {
  pcTarn->setObjectName("pcTarn");
  pcTarn->setDocumentMode(true);
  InitTarnEditor();
  std::string tab;
  AddSource("", tab, false, true);
  UpdateTabName(0);
}

// Frees the pages while pcTarn is still needed, so the tab widget must be alive at this point. The
// widget itself is not deleted here; it belongs to Parent.
SourceTabs::~SourceTabs() {
  DestroyTarnEditor();
}

// The single gateway from index to editor: out of range or without an editor gives null, which
// callers rely on instead of checking the index themselves. A record under construction also gives
// null, since bHasEditor is set after createEditor returns.
SourceEditor* SourceTabs::editor(int Index) const {
  if (Index < 0 || Index >= kMax) return nullptr;
  const TSource& s = Sources.SourceFiles[static_cast<std::size_t>(Index)];
  return s.bHasEditor ? static_cast<SourceEditor*>(s.OurEditor) : nullptr;
}

void SourceTabs::InitTarnEditor() {
  for (int i = 1; i < kMax; ++i) Sources.SourceFiles[static_cast<std::size_t>(i)] = TSource{};
}

// Removing a tab does not delete its page, hence the separate delete. Later pages move down by
// one, so a caller freeing several records must start at the highest.
void SourceTabs::freeRecord(int Index) {
  TSource& s = Sources.SourceFiles[static_cast<std::size_t>(Index)];
  if (s.bHasEditor && Index < pcTarn->count()) {
    QWidget* page = pcTarn->widget(Index);
    pcTarn->removeTab(Index);
    delete page;  // the editor with it
  }
  s = TSource{};
}

// With pages 0, 1 and 2, freeing 1 first would move page 2 to index 1; record 2 would then fail
// the count check and its page would stay behind. Counting down avoids that. Record 0 goes too,
// unlike in TarnClearSources.
void SourceTabs::DestroyTarnEditor() {
  for (int i = kMax - 1; i >= 0; --i) freeRecord(i);
}

// Record 0 keeps its editor, text and name; only the others go. Tab 0 is brought to the front
// first, so the page on show is not one of those being deleted.
void SourceTabs::TarnClearSources() {
  if (pcTarn->count() > 0) pcTarn->setCurrentIndex(0);
  // From the top down, so that every record keeps its page index meanwhile.
  for (int i = kMax - 1; i >= 1; --i) freeRecord(i);
  if (OnSourcesCleared) OnSourcesCleared();
}

// Compares the strings exactly, so the name must already have the form CheckFilePath gives it.
int SourceTabs::FindSourceFN(const std::string& FileName) const {
  for (int i = 0; i < kMax; ++i) {
    const TSource& s = Sources.SourceFiles[static_cast<std::size_t>(i)];
    if (s.bHasEditor && s.FileName == FileName) return i;
  }
  return -1;
}

// Returns the lowest matching record; OpenEditorLine goes on from there when the name occurs
// again.
int SourceTabs::FindSourceTabName(const std::string& TabName) const {
  for (int i = 0; i < kMax; ++i) {
    const TSource& s = Sources.SourceFiles[static_cast<std::size_t>(i)];
    if (s.bHasEditor && s.ShortName == TabName) return i;
  }
  return -1;
}

int SourceTabs::GetFreeSourceTab() const {
  for (int i = 0; i < kMax; ++i)
    if (!Sources.SourceFiles[static_cast<std::size_t>(i)].bHasEditor) return i;
  return -1;
}

// Sets the record's ShortName even when there is no page to label. "/work/main.asm" shows as
// "main.asm", an empty file name as "NEWFILE.ASM".
void SourceTabs::UpdateTabName(int Index) {
  if (Index < 0 || Index >= kMax) return;
  TSource& s = Sources.SourceFiles[static_cast<std::size_t>(Index)];
  s.ShortName = s.FileName.empty() ? "NEWFILE.ASM" : baseName(s.FileName);
  if (s.bHasEditor && Index < pcTarn->count())
    pcTarn->setTabText(Index, QString::fromStdString(s.ShortName));
}

// With "/work/a/main.asm" as main source, "..\inc\b.asm" becomes "/work/inc/b.asm". An absolute
// path only has its slashes turned, and an empty name stays empty. While the main source has no
// folder, the current directory stands in.
void SourceTabs::CheckFilePath(std::string& FileName) const {
  std::replace(FileName.begin(), FileName.end(), '\\', '/');
  if (FileName.empty()) return;
  const std::filesystem::path p(FileName);
  if (p.is_absolute()) return;
  const std::string& main = Sources.SourceFiles[0].FileName;
  std::filesystem::path folder = std::filesystem::path(main).parent_path();
  std::error_code ec;
  if (folder.empty()) folder = std::filesystem::current_path(ec);
  FileName = (folder / p).lexically_normal().string();
}

// Builds the page and wires the editor, but leaves the record alone: AddSource stores the result.
// Index must be the next page position, or the records and pages no longer match.
SourceEditor* SourceTabs::createEditor(int Index) {
  auto* panel = new QFrame;
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* ed = new SourceEditor(panel);
  layout->addWidget(ed);
  // Every tab uses the font of the main tab.
  if (SourceEditor* main = editor(0)) ed->SetTextFont(main->FTextFont);
  // These are addresses, not copies: changing a flag once in this object changes it for all
  // editors.
  ed->View.pInsertModeF = &InsertMode;
  ed->View.pZoomedModeF = &ZoomedMode;
  ed->View.pFollowRunLine = &FollowExecution;
  ed->View.OnToolEvent = [this, ed](EditorView&, int Code) { EditorToolEvent(*ed, Code); };
  LineTokenizer& t = ed->Doc.Tokenizer;
  t.FStrPfx = CharSetOf("\"'");
  t.FHexPfx = CharSetOf("#$");
  t.FChrPfx = 0;
  if (const EditorWordTables* w = Words) {
    t.OnSymbolSearch = [](std::string_view S, int SPosn, int Length, int TokenSet, int& Size,
                          uint32_t& Code) {
      EditorWordTables::ClassifyOperatorToken(std::string(S), SPosn, Length, TokenSet, Size, Code);
    };
    // Captures the word table by pointer, so the table must outlive the editors. With no table
    // neither search is set and the text stays plain.
    t.OnIdentSearch = [w](std::string_view S, int SPosn, int Length, int TokenSet, int& Size,
                          uint32_t& Code) {
      w->ClassifyIdentifierToken(std::string(S), SPosn, Length, TokenSet, Size, Code);
    };
  }
  ed->View.SetFormattedStrings(Model.cbSupportStringEscapes);
  // A new editor's margin column is two characters wider than the one the
  // margin boxes set later.
  if (Model.cbShowAssemblyData || Model.cbShowProfileData) {
    // Assembly data decides the width when both boxes are on: 34 characters, against 25 for
    // profile data alone.
    ed->View.FUserWidthChars = Model.cbShowAssemblyData ? 34 : 25;
    ed->View.FVisibleFields |= FieldBit(vfUser);
  }
  pcTarn->insertTab(Index, panel, QString());
  // A tab that was never on screen still has its rows laid out, so that a
  // search or an error jump that runs on into it finds its lines. Done before
  // the find events are wired: the layout's cursor check must not raise it.
  // AddSource wires them once the file is loaded, for the same reason.
  const QSize area = pcTarn->currentWidget() ? pcTarn->currentWidget()->size() : pcTarn->size();
  // The floor covers a tab area that has no real size yet: an area of 640 by 30 gives an editor of
  // 640 by 100.
  ed->resize(std::max(area.width(), 200), std::max(area.height(), 100));
  ed->PrepareLayout();
  return ed;
}

// A known path returns its record, reloaded from disk only if bReload is set and the file opens;
// otherwise the editor's text, unsaved edits included, is kept. A main source gets a tab even when
// its file cannot be opened. Whenever -1 is returned, ShortName is empty.
int SourceTabs::AddSource(std::string FileName, std::string& ShortName, bool bReload,
                          bool bIsMain) {
  ShortName.clear();
  CheckFilePath(FileName);
  // Only a regular file that opens: a folder, a pipe or a device is refused.
  const bool exists =
      !FileName.empty() && platform::fileFault(FileName) == platform::FileFault::None;
  // An unnamed source has an empty FileName, so searching for an empty name would wrongly find it.
  int i = FileName.empty() ? -1 : FindSourceFN(FileName);
  if (i >= 0) {
    if (bReload && exists) {
      const int active = pcTarn->currentIndex();
      LoadEditorFile(i, FileName);
      pcTarn->setCurrentIndex(active);
    }
    ShortName = Sources.SourceFiles[static_cast<std::size_t>(i)].ShortName;
    CopyEditorToLines(i);
    return i;
  }
  // An include of a file that is not there gets no empty tab: the assembler
  // says which file it could not find.
  if (!bIsMain && !exists) return -1;
  i = GetFreeSourceTab();
  if (i < 0) return -1;
  TSource& s = Sources.SourceFiles[static_cast<std::size_t>(i)];
  s = TSource{};
  s.FileName = FileName;
  s.bIsAMainFile = bIsMain;
  s.Tab = i;
  s.OurEditor = createEditor(i);
  // From here editor(i) finds the new editor; UpdateTabName, LoadEditorFile and the calls after
  // them depend on it.
  s.bHasEditor = true;
  UpdateTabName(i);
  ShortName = s.ShortName;
  if (exists) LoadEditorFile(i, FileName);
  if (OnEditorCreated) OnEditorCreated(*editor(i));
  // Comes after the callback, so whatever a handler does to the new editor does not leave it
  // marked as modified.
  editor(i)->ClearModified();
  CopyEditorToLines(i);
  s.bReload = bReload;
  return i;
}

void SourceTabs::CopyEditorToLines(int Index) {
  SourceEditor* ed = editor(Index);
  if (!ed) return;
  auto& lines = Sources.SourceFiles[static_cast<std::size_t>(Index)].Lines;
  lines.clear();
  for (int n = 1; ed->View.IsValidLine(n); ++n) lines.push_back(ed->View.GetLineText(n));
}

void SourceTabs::CopyAllEditorsToLines() {
  for (int i = 0; i < kMax; ++i) CopyEditorToLines(i);
}

// Falls back to 0 when the source page is hidden or no tab is current, where currentIndex gives -1
// and editor(-1) is null.
int SourceTabs::ActiveSourceIndex() const {
  // The record of the tab on top, by its index: tab names need not be unique.
  if (SourcePageShown && !SourcePageShown()) return 0;
  const int i = pcTarn->currentIndex();
  return editor(i) ? i : 0;
}

SourceEditor* SourceTabs::ActiveEditor() const {
  return editor(ActiveSourceIndex());
}

// The modified mark is cleared whether or not the load worked; the return value and LastFileError
// tell the two apart.
bool SourceTabs::LoadEditorFile(int Index, const std::string& FileName) {
  SourceEditor* ed = editor(Index);
  if (!ed) return false;
  const bool ok = endsWithQlx(FileName) ? ed->Files.LoadDocument(FileName)
                                        : ed->Files.LoadTextDocument(FileName);
  LastFileError = ok ? std::string() : ed->Files.LastError;
  ed->ClearModified();
  ed->update();
  return ok;
}

// Writes the editor's text under FileName, but neither the record's FileName nor its tab name
// follows; a caller that saves under a new name sets those itself.
bool SourceTabs::SaveEditorFile(int Index, const std::string& FileName) {
  SourceEditor* ed = editor(Index);
  if (!ed) return false;
  const bool ok = endsWithQlx(FileName) ? ed->Files.SaveDocument(FileName, true)
                                        : ed->Files.SaveTextDocument(FileName, true);
  LastFileError = ok ? std::string() : ed->Files.LastError;
  if (ok) ed->ClearModified();
  return ok;
}

// Empties the text only; the record keeps its FileName, and its Lines until the next copy.
void SourceTabs::ClearEditorText(int Index) {
  SourceEditor* ed = editor(Index);
  if (!ed) return;
  ed->Files.LoadTextStrings({});
  ed->ClearModified();
  ed->update();
}

bool SourceTabs::bEditorModified(int Index) const {
  const SourceEditor* ed = editor(Index);
  return ed && ed->Modified();
}

// Reuses record 0 and its editor rather than adding one. An empty name loads nothing and leaves
// the editor's text as it was. Lines is not refreshed here either.
void SourceTabs::TarnLoadMainSource(const std::string& Name) {
  TarnClearSources();
  std::string FileName = Name;
  if (!FileName.empty()) {
    std::replace(FileName.begin(), FileName.end(), '\\', '/');
    std::error_code ec;
    // The main source needs a full path because CheckFilePath takes the folder for relative names
    // from it. If the path cannot be resolved, the name is kept with its slashes turned.
    const auto full = std::filesystem::absolute(FileName, ec);
    if (!ec) FileName = full.lexically_normal().string();
  }
  TSource& s = Sources.SourceFiles[0];
  s.FileName = FileName;
  s.bIsAMainFile = true;
  if (SetCaption) SetCaption("Tarn-ish [" + FileName + "]");
  if (!FileName.empty()) LoadEditorFile(0, FileName);
  UpdateTabName(0);
}

void SourceTabs::SetAnEditorFont(int Index, const std::string& Name, int Size) {
  SourceEditor* ed = editor(Index);
  if (!ed) return;
  TFixedFont f = ed->FTextFont;
  f.Name = Name;
  f.Size = Size;
  ed->SetTextFont(f);
  ed->update();
}

std::string SourceTabs::GetAnEditorFontName(int Index) const {
  const SourceEditor* ed = editor(Index);
  return ed ? ed->FTextFont.Name : std::string("Courier New");
}

int SourceTabs::GetAnEditorFontSize(int Index) const {
  const SourceEditor* ed = editor(Index);
  return ed ? ed->FTextFont.Size : 10;
}

void SourceTabs::SetAnEditorFontPadding(int Index, int Pixels) {
  if (SourceEditor* ed = editor(Index)) ed->SetPaddingXPerChar(Pixels);
}

std::string SourceTabs::GetEditorPosition(const SourceEditor* Editor) {
  if (!Editor) return {};
  return std::to_string(Editor->View.FCurr()) + ":" + std::to_string(Editor->Doc.FView.Column);
}

void SourceTabs::OpenEditorLine(const std::string& Text, int Column) {
  if (Text.size() < 4 || Text[0] != '"') return;
  const std::size_t close = Text.find('"', 1);
  if (close == std::string::npos) return;
  const std::string tab = Text.substr(1, close - 1);
  std::size_t p = close + 1;
  while (p < Text.size() && Text[p] == ' ') ++p;
  // Positions below are 0-based; the rules count from 1, hence the + 1s.
  if (p >= Text.size() || Text[p] != ':' || Text.size() <= p + 1 + 4) return;
  ++p;
  while (p < Text.size() && Text[p] == ' ') ++p;
  const std::size_t digits = p;
  while (p < Text.size() && Text[p] >= '0' && Text[p] <= '9') ++p;
  const std::string number = Text.substr(digits, p - digits);
  const std::size_t colon = Text.find(':', p);
  p = colon == std::string::npos ? Text.size() : colon;
  if (Column < 0 || static_cast<std::size_t>(Column) > p + 1) return;
  const int line = static_cast<int>(ParseDecimal(number, 1));
  if (ShowLocationStatus) ShowLocationStatus(std::to_string(line));
  FindFocusSuppressed = false;
  // A report line names its source only by tab name. Where two records bear
  // it, the one with a mark on that line is the one the report is about.
  int index = FindSourceTabName(tab);
  for (int i = index + 1; index >= 0 && i < kMax; ++i) {
    const TSource& s = Sources.SourceFiles[static_cast<std::size_t>(i)];
    if (!s.bHasEditor || s.ShortName != tab) continue;
    SourceEditor* first = editor(index);
    if (first && !first->View.GetErrorStr(line).empty()) break;
    if (!editor(i)->View.GetErrorStr(line).empty()) {
      index = i;
      break;
    }
  }
  if (index >= 0) ShowALineInAnEditor(index, line);
}

// The source page is shown before the tab because ShowTab gives focus only to a visible editor.
void SourceTabs::ShowALineInAnEditor(int Index, int Line) {
  SourceEditor* ed = editor(Index);
  if (!ed) return;
  if (ShowSourcePage) ShowSourcePage();
  ShowTab(Index, true);
  ed->View.ShowLine(Line);
  ed->update();
}

void SourceTabs::ShowTab(int Index, bool Focus) {
  SourceEditor* ed = editor(Index);
  if (!ed) return;
  pcTarn->setCurrentIndex(Index);
  if (Focus && ed->isVisible() && ed->isEnabled()) ed->setFocus();
}

void SourceTabs::SetINS_Mode(bool Insert) {
  InsertMode = Insert;
  if (SetStatusMode) SetStatusMode(Insert ? "ins" : "over");
}

// Codes 9 to 36 go out unchanged as assemble requests; the few handled here switch the insert mode
// or the tab, and the rest are ignored. Tab moves start from the editor that raised the event and
// stop at either end without wrapping round.
void SourceTabs::EditorToolEvent(SourceEditor& Editor, int ToolCode) {
  if (ToolCode >= 9 && ToolCode <= 36) {
    if (OnAssembleRequest) OnAssembleRequest(ToolCode);
    return;
  }
  switch (ToolCode) {
    case 46:
      SetINS_Mode(!InsertMode);
      break;
    case 47:
      SetINS_Mode(true);
      break;
    case 48:
    case 49: {
      const int j = ToolCode == 48 ? FindPrevEditorsIndex(&Editor) : FindNextEditorsIndex(&Editor);
      if (j < 0) return;
      if (ShowSourcePage) ShowSourcePage();
      ShowTab(j, true);
      break;
    }
    default:
      break;
  }
}

int SourceTabs::FindEditorsIndex(const SourceEditor* Editor) const {
  if (!Editor) return -1;
  for (int i = 0; i < kMax; ++i)
    if (editor(i) == Editor) return i;
  return -1;
}

// An editor that is not in the table counts as -1, so the search starts at record 0 and gives the
// first editor; FindPrevEditorsIndex gives -1 in that case.
int SourceTabs::FindNextEditorsIndex(const SourceEditor* Editor) const {
  for (int i = FindEditorsIndex(Editor) + 1; i < kMax; ++i)
    if (editor(i)) return i;
  return -1;
}

int SourceTabs::FindPrevEditorsIndex(const SourceEditor* Editor) const {
  for (int i = FindEditorsIndex(Editor) - 1; i >= 0; --i)
    if (editor(i)) return i;
  return -1;
}

}  // namespace tarn
