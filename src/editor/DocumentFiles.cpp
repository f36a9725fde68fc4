#include "editor/DocumentFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editor/EditorView.h"
#include "editor/LegacyTokens.h"
#include "platform/Files.h"

namespace tarn {

const std::string_view kBlockFileSignature =
    "WinKelo File - Open only with VQT Certified Editor\r\n\x1a";

namespace {
constexpr uint16_t kBlockVersion = 0x0200;
constexpr size_t kWordMax = 65535;
constexpr size_t kShortMax = 255;
constexpr size_t kLegacyHeaderLength = 1047;

std::string folderOf(const std::string& Path) {
  const size_t slash = Path.rfind('/');
  return slash == std::string::npos ? std::string() : Path.substr(0, slash);
}
}  // namespace

DocumentFiles::DocumentFiles(EditorView& E) : Editor(E) {}

bool DocumentFiles::fail(const std::string& Message) {
  LastError = Message;
  if (OnError) OnError(Message);
  return false;
}

// ---- Document lifecycle ---------------------------------------------------

void DocumentFiles::OpenDocument(const std::string& Name) {
  EditorDocument& d = Editor.Doc;
  d.FFileName = d.FAlias = Name;
  d.FUser = nullptr;
  d.FStamp = d.TimeDate;
  d.FSession = d.FSessionNo;
  d.FReadOnly = (Editor.FEditOptions & eoReadOnly) != 0;
}

bool DocumentFiles::UnLoadDocument() {
  EditorDocument& d = Editor.Doc;
  const bool undo = d.UndoEnabled;
  d.UndoEnabled = false;
  d.EditChangedF = true;
  if (d.FDocChanged) {
    if (d.RequestSaveFile)
      d.RequestSaveFile();
    else
      d.FDocChanged = false;
  }
  if (d.FDocChanged) {
    // The document stays as it was, its history included.
    d.UndoEnabled = undo;
    return false;
  }
  d.FreeAllLines();
  d.FUser = nullptr;
  Editor.FPage = 0;
  d.FCurr = 0;
  d.UndoClear();
  return true;
}

void DocumentFiles::ClearChanges() {
  Editor.Doc.FDocChanged = false;
  Editor.Doc.EditChangedF = true;
}

bool DocumentFiles::beginLoad() {
  if (!UnLoadDocument()) return false;
  Editor.Doc.UndoEnabled = false;
  DamagedOriginal = false;
  DamagedFile.clear();
  return true;
}

void DocumentFiles::endLoad() {
  EditorDocument& d = Editor.Doc;
  d.FDocChanged = false;
  d.EditChangedF = true;
  Editor.Repaint();
  d.UndoClear();
}

int DocumentFiles::prevForInsert() const {
  const EditorDocument& d = Editor.Doc;
  if (d.FnLines() == 0 || d.FView.Row <= 1) return 0;
  return std::min(d.FView.Row, d.FnLines() + 1) - 1;
}

void DocumentFiles::addLoadedLine(int& Prev, bool& First, std::string_view Text) {
  EditorDocument& d = Editor.Doc;
  int n = 0;
  if (d.FnLines() == 0)
    n = d.CreateNewLineAfter(0);
  else if (First)
    n = d.CreateNewLineBefore(Prev + 1);
  else
    n = d.CreateNewLineAfter(Prev);
  First = false;
  if (n == 0) return;
  d.SetLineText(n, Text);
  TLine& l = d.LineRec(n);
  l.Flags = 0;
  if (Prev >= 1 && d.IsValidLine(Prev)) {
    const TLine& p = d.LineRec(Prev);
    l.ComLi = p.ComLo;
    l.Nesti = p.Nesto;
    l.TokenSeti = p.TokenSeto;
  } else {
    l.ComLi = l.Nesti = l.TokenSeti = 0;
  }
  d.Compress(n, true);
  Prev = n;
}

// ---- Plain text -----------------------------------------------------------

bool DocumentFiles::LoadTextDocument(const std::string& Filename) {
  if (!beginLoad()) return false;
  Editor.Doc.FFileName = Filename;
  const bool ok = InsertTextDocument(Filename);
  Editor.Doc.FView.Row = Editor.Doc.FView.Column = 1;
  Editor.UpdateView();
  endLoad();
  return ok;
}

bool DocumentFiles::InsertTextDocument(const std::string& Filename) {
  const auto data = platform::readWholeFile(Filename);
  if (!data) return fail("Cannot read \"" + Filename + "\".");
  const std::string text(data->begin(), data->end());
  int prev = prevForInsert();
  bool first = true;
  int pos = 1;
  const int width = Editor.TabWidth();
  // A line ends at LF, CR LF or a lone CR; the last line needs no end.
  while (pos <= static_cast<int>(text.size())) {
    std::string line;
    bool eol = false;
    ReadTextLine(text, line, pos, eol);
    addLoadedLine(prev, first, ExpandTabs(line, width));
  }
  Editor.UpdateView();
  return true;
}

bool DocumentFiles::LoadTextStrings(const std::vector<std::string>& Lines) {
  const TUndoViewRec keep = Editor.Doc.FView;
  if (!beginLoad()) return false;
  Editor.Doc.FFileName.clear();
  InsertTextStrings(Lines);
  Editor.Doc.FView.Row = keep.Row;
  Editor.Doc.FView.Column = keep.Column;
  Editor.UpdateView();
  endLoad();
  return true;
}

void DocumentFiles::InsertTextStrings(const std::vector<std::string>& Lines) {
  int prev = prevForInsert();
  bool first = true;
  for (const std::string& l : Lines) addLoadedLine(prev, first, ExpandTabs(l, Editor.TabWidth()));
  Editor.UpdateView();
}

bool DocumentFiles::askOverwrite(std::string& Filename, bool ForceOverwrite) {
  TSaveAction action = SaveOverwrite;
  if (!ForceOverwrite) {
    while (platform::fileExists(Filename) && RequestOverwrite) {
      action = SaveOverwrite;
      RequestOverwrite(Filename, action);
      if (action != SaveRename) break;
    }
  }
  return action != SaveAbort;
}

void DocumentFiles::keepDamagedOriginal(const std::string& Filename) {
  if (!DamagedOriginal || Filename != DamagedFile || !platform::fileExists(Filename)) return;
  for (int n = 1; n < 1000; ++n) {
    const std::string copy = Filename + ".damaged." + std::to_string(n);
    if (platform::fileExists(copy)) continue;
    if (platform::copyFileNoReplace(Filename, copy)) {
      DamagedOriginal = false;
      return;
    }
  }
}

bool DocumentFiles::writeFile(const std::string& Filename, const std::vector<uint8_t>& Data) {
  const std::string folder = folderOf(Filename);
  if (!folder.empty()) platform::createFolders(folder);
  keepDamagedOriginal(Filename);
  if (!platform::writeWholeFile(Filename, Data))
    return fail("Cannot write \"" + Filename + "\"; the file on disk is unchanged.");
  return true;
}

bool DocumentFiles::SaveTextDocument(std::string Filename, bool ForceOverwrite) {
  if (Filename.empty()) return false;
  if (!askOverwrite(Filename, ForceOverwrite)) return false;
  EditorDocument& d = Editor.Doc;
  std::vector<uint8_t> out;
  const auto put = [&](std::string_view S) {
    out.insert(out.end(), S.begin(), S.end());
    out.push_back('\r');
    out.push_back('\n');
  };
  int counter = 1;
  for (int n = 1; n <= d.FnLines(); ++n) {
    TLine& l = d.LineRec(n);
    l.GeneratedStartLine = counter;
    std::string s = l.Text;
    if (s.size() >= 7 && s.compare(0, 7, "{{TAB}}") == 0) s = "\t" + s.substr(7);
    if (s.size() >= 4 && s.compare(0, 2, "{{") == 0 && s.compare(s.size() - 2, 2, "}}") == 0) {
      if (OnMetastatement) {
        int metaIndex = 1;
        // A handler that never finishes would write for ever; it gets a
        // generous number of calls.
        for (int calls = 0; metaIndex != 0 && calls < 1000000; ++calls) {
          std::string text = s;
          bool write = false;
          OnMetastatement(n, text, metaIndex, write);
          if (write) {
            put(text);
            ++counter;
          }
        }
      }
    } else {
      put(s);
      ++counter;
    }
    l.GeneratedEndLine = counter - 1;
  }
  if (!writeFile(Filename, out)) return false;
  d.FFileName = Filename;
  d.FDocChanged = false;
  return true;
}

// ---- Block-file primitives ------------------------------------------------

void DocumentFiles::SaveByte(uint8_t B) {
  CheckSum = static_cast<uint16_t>(CheckSum + B);
  out_.push_back(B);
}
void DocumentFiles::SaveWord(uint16_t W) {
  SaveByte(static_cast<uint8_t>(W));
  SaveByte(static_cast<uint8_t>(W >> 8));
}
void DocumentFiles::SaveWordAt(size_t Addr, uint16_t W) {
  if (Addr + 2 > out_.size()) return;
  out_[Addr] = static_cast<uint8_t>(W);
  out_[Addr + 1] = static_cast<uint8_t>(W >> 8);
  CheckSum = static_cast<uint16_t>(CheckSum + (W & 0xFF) + (W >> 8));
}
void DocumentFiles::SaveLong(int32_t I) {
  const auto u = static_cast<uint32_t>(I);
  for (int k = 0; k < 4; ++k) SaveByte(static_cast<uint8_t>(u >> (8 * k)));
}
void DocumentFiles::SaveString(std::string_view S) {
  if (S.size() > kWordMax) tooLong_ = true;
  const size_t n = std::min(S.size(), kWordMax);
  SaveWord(static_cast<uint16_t>(n));
  SaveBlock(S.data(), n);
}
void DocumentFiles::saveShortString(std::string_view S) {
  if (S.size() > kShortMax) tooLong_ = true;
  const size_t n = std::min(S.size(), kShortMax);
  SaveByte(static_cast<uint8_t>(n));
  SaveBlock(S.data(), n);
}
void DocumentFiles::SaveBlock(const void* Data, size_t Length) {
  const auto* p = static_cast<const uint8_t*>(Data);
  for (size_t i = 0; i < Length; ++i) SaveByte(p[i]);
}

uint8_t DocumentFiles::ReadByte() {
  if (pos_ >= in_.size() || pos_ >= limit_) return 0;
  const uint8_t b = in_[pos_++];
  CheckSum = static_cast<uint16_t>(CheckSum + b);
  return b;
}
uint16_t DocumentFiles::ReadWord() {
  const uint16_t lo = ReadByte();
  return static_cast<uint16_t>(lo | ReadByte() << 8);
}
int32_t DocumentFiles::ReadLong() {
  uint32_t u = 0;
  for (int k = 0; k < 4; ++k) u |= static_cast<uint32_t>(ReadByte()) << (8 * k);
  return static_cast<int32_t>(u);
}
std::string DocumentFiles::ReadString() {
  const int n = ReadWord();
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(ReadByte()));
  return s;
}
std::string DocumentFiles::readShortString() {
  const int n = ReadByte();
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(ReadByte()));
  return s;
}
void DocumentFiles::ReadBlock(void* Data, size_t Length) {
  auto* p = static_cast<uint8_t*>(Data);
  for (size_t i = 0; i < Length; ++i) p[i] = ReadByte();
}

// ---- Block file -----------------------------------------------------------

// Writes one block: check word, length word, then the fields of the header
// or of line Line; false when a field or the block does not fit its field.
bool DocumentFiles::saveBlockFields(bool Header, int Line) {
  EditorDocument& d = Editor.Doc;
  const TSaveOptions f = SaveOptions;
  CheckSum = 0;
  const size_t start = out_.size();
  SaveWord(0);
  SaveWord(0);
  const auto userBlock = [&](const std::function<void()>& Write) {
    const size_t at = out_.size();
    SaveWord(0);
    if (Write) Write();
    const size_t n = out_.size() - at - 2;
    if (n > kWordMax) tooLong_ = true;
    SaveWordAt(at, static_cast<uint16_t>(n));
  };
  if (Header) {
    SaveWord(kBlockVersion);
    SaveWord(f);
    SaveLong(d.FStamp);
    SaveLong(d.FSession);
    SaveString("");
    SaveString(d.FComment);
    if (f & DocumentStatus) {
      SaveLong(d.FView.Row);
      SaveLong(d.FView.Column);
      SaveLong(Editor.FNestLvl);
      SaveLong(d.FUserFlags);
      SaveByte(d.FReadOnly ? 1 : 0);
    }
    if (f & DocumentSelection) {
      SaveLong(d.FView.SelX1);
      SaveLong(d.FView.SelY1);
      SaveLong(d.FView.SelX2);
      SaveLong(d.FView.SelY2);
    }
    if (f & DocumentTabs) {
      SaveByte(Editor.FTabMode);
      SaveLong(Editor.TabWidth());
      SaveString(Editor.FTabLine);
    }
    if (f & DocumentUser) userBlock(OnSaveDoc);
  } else {
    const TLine& l = d.LineRec(Line);
    SaveString(l.Text);
    SaveByte(l.Flags);
    if (f & LineTimeDate) SaveLong(l.Stamp);
    if (f & LineSession) SaveLong(l.Session);
    if (f & LineFlags) SaveWord(l.UserFlags);
    if (f & LineErrors) {
      saveShortString(l.ErrorMsg);
      saveShortString(l.ErrorMsgIgnore);
    }
    if (f & LineMarks) SaveByte(l.Mark);
    if (f & LineUser)
      userBlock(OnSaveLine ? std::function<void()>([&] { OnSaveLine(Line); }) : nullptr);
    if (f & LineAuthor) saveShortString(l.Author);
  }
  const size_t length = out_.size() - start - 4;
  if (length > kWordMax) tooLong_ = true;
  SaveWordAt(start + 2, static_cast<uint16_t>(length));
  SaveWordAt(start, static_cast<uint16_t>(~CheckSum));
  return !tooLong_;
}

bool DocumentFiles::SaveDocument(std::string Filename, bool ForceOverwrite) {
  if (Filename.empty()) return false;
  if (!askOverwrite(Filename, ForceOverwrite)) return false;
  EditorDocument& d = Editor.Doc;
  out_.clear();
  tooLong_ = false;
  SaveString(kBlockFileSignature);
  bool fits = saveBlockFields(true, 0);
  int badLine = 0;
  for (int n = 1; fits && n <= d.FnLines(); ++n) {
    if (!saveBlockFields(false, n)) {
      fits = false;
      badLine = n;
    }
  }
  std::vector<uint8_t> data;
  data.swap(out_);
  if (!fits) {
    return fail(badLine != 0 ? "Cannot save \"" + Filename + "\": line " + std::to_string(badLine) +
                                   " is too long for the block file; the file on disk is unchanged."
                             : "Cannot save \"" + Filename +
                                   "\": the document's header data is too long for the block "
                                   "file; the file on disk is unchanged.");
  }
  if (!writeFile(Filename, data)) return false;
  d.FDocChanged = false;
  return true;
}

bool DocumentFiles::LoadDocument(const std::string& Filename) {
  if (!beginLoad()) return false;
  EditorDocument& d = Editor.Doc;
  d.FFileName = Filename;
  const auto data = platform::readWholeFile(Filename);
  if (!data) {
    endLoad();
    return fail("Cannot read \"" + Filename + "\".");
  }
  in_ = *data;
  pos_ = 0;
  limit_ = SIZE_MAX;
  if (ReadString() != kBlockFileSignature) {
    in_.clear();
    return LoadTextDocument(Filename);
  }
  // Header block.
  // The sum starts from the check word and counts every byte after it.
  size_t blockStart = pos_;
  const uint16_t check = ReadWord();
  CheckSum = check;
  const uint16_t length = ReadWord();
  limit_ = pos_ + length;
  size_t blockEnd = limit_;
  ReadWord();  // version
  const uint16_t flags = ReadWord();
  // Storing the lines' text stamps the document; it gets the file's stamp
  // back after the last line.
  const int32_t fileStamp = ReadLong();
  d.FStamp = fileStamp;
  d.FSession = ReadLong();
  ReadString();
  d.FComment = ReadString();
  if (flags & DocumentStatus) {
    d.FView.Row = ReadLong();
    d.FView.Column = std::max(1, ReadLong());
    Editor.FNestLvl = ReadLong();
    d.FUserFlags = static_cast<uint16_t>(ReadLong());
    d.FReadOnly = ReadByte() > 0;
  }
  if (flags & DocumentSelection) {
    d.FView.SelX1 = ReadLong();
    d.FView.SelY1 = ReadLong();
    d.FView.SelX2 = ReadLong();
    d.FView.SelY2 = ReadLong();
  }
  if (flags & DocumentTabs) {
    const uint8_t mode = ReadByte();
    Editor.FTabMode = mode <= Auto ? static_cast<TTabMode>(mode) : Fixed;
    Editor.SetTabWidth(ReadLong());
    Editor.FTabLine = ReadString();
  }
  const auto userBlock = [&](const std::function<void(int)>& Read) {
    const int n = ReadWord();
    const size_t outer = limit_;
    limit_ = std::min(outer, pos_ + static_cast<size_t>(n));
    const size_t end = limit_;
    if (Read) Read(n);
    while (pos_ < end && pos_ < in_.size()) ReadByte();
    limit_ = outer;
  };
  if (flags & DocumentUser) userBlock(OnLoadDoc);
  int damagedLine = 0;
  size_t damagedAt = 0;
  if (CheckSum != 0xFFFF) {
    damagedLine = 0;
    damagedAt = blockStart;
  } else {
    int prev = 0;
    for (;;) {
      pos_ = std::min(blockEnd, in_.size());
      limit_ = SIZE_MAX;
      if (pos_ >= in_.size()) break;  // the end of the file ends the lines
      blockStart = pos_;
      const uint16_t lineCheck = ReadWord();
      CheckSum = lineCheck;
      const uint16_t lineLength = ReadWord();
      if (lineLength == 0) break;
      limit_ = pos_ + lineLength;
      blockEnd = limit_;
      const int n = d.CreateNewLineAfter(prev);
      if (n == 0) break;
      const std::string text = ReadString();
      d.SetLineText(n, text);
      TLine& l = d.LineRec(n);
      l.Flags = ReadByte();
      l.Stamp = (flags & LineTimeDate) ? ReadLong() : fileStamp;
      l.Session = (flags & LineSession) ? ReadLong() : d.FSession;
      if (flags & LineFlags) l.UserFlags = ReadWord();
      if (flags & LineErrors) {
        l.ErrorMsg = readShortString();
        l.ErrorMsgIgnore = readShortString();
      }
      if (flags & LineMarks) l.Mark = ReadByte();
      if (flags & LineUser)
        userBlock(OnLoadLine ? std::function<void(int)>([&](int N) { OnLoadLine(n, N); })
                             : nullptr);
      l.Author = (flags & LineAuthor) ? readShortString().substr(0, kAuthorLength) : std::string();
      if (prev >= 1) {
        const TLine& p = d.LineRec(prev);
        l.ComLi = p.ComLo;
        l.Nesti = p.Nesto;
        l.TokenSeti = p.TokenSeto;
      }
      d.Compress(n, true);
      if (CheckSum != 0xFFFF) {
        // The damaged line is not kept: what it holds cannot be trusted.
        d.FreeLine(n);
        if (d.FnLines() > 1) {
          d.DelLine(n);
        } else {
          d.FreeAllLines();
        }
        damagedLine = n;
        damagedAt = blockStart;
        break;
      }
      prev = n;
    }
  }
  in_.clear();
  d.FStamp = fileStamp;
  Editor.UpdateView();
  endLoad();
  if (damagedAt != 0) {
    DamagedOriginal = true;
    DamagedFile = Filename;
    const int kept = d.FnLines();
    return fail(
        "\"" + Filename + "\" is damaged from byte " + std::to_string(damagedAt) +
        (damagedLine != 0 ? " (line " + std::to_string(damagedLine) + ")" : " (its header)") +
        "; only the " + std::to_string(kept) +
        " lines before it were loaded. The next save keeps the damaged file as a copy.");
  }
  return true;
}

// ---- Legacy tokenised block file -----------------------------------------

bool DocumentFiles::LoadTorvexDocument(const std::string& Filename, const std::string& Tokens) {
  if (!beginLoad()) return false;
  Editor.Doc.FFileName = Filename;
  const bool ok = InsertTorvexDocument(Filename, Tokens);
  Editor.UpdateView();
  endLoad();
  return ok;
}

bool DocumentFiles::InsertTorvexDocument(const std::string& Filename,
                                         const std::string& TokenName) {
  const auto data = platform::readWholeFile(Filename);
  if (!data) return fail("Cannot read \"" + Filename + "\".");
  const std::vector<uint8_t>& b = *data;
  EditorDocument& d = Editor.Doc;
  size_t p = b.size() >= 2 ? static_cast<size_t>(b[0] | b[1] << 8) : b.size();
  p = std::max<size_t>(p, 2);
  int prev = prevForInsert();
  bool first = true;
  while (p + 4 <= b.size()) {
    if (b[p] != 0) {
      p += 4;
      continue;
    }
    const uint8_t error = b[p + 1], kind = b[p + 2];
    p += 4;
    std::string text;
    while (p < b.size() && b[p] != 0) {
      const uint8_t c = b[p++];
      if (c >= 0x01 && c <= 0x08) {
        text.append(static_cast<size_t>(c + 1), ' ');
      } else if (c == 0x09) {
        text.push_back(' ');
        while (text.size() % 8 != 0) text.push_back(' ');
      } else if (c == 0x0A) {
        if (p < b.size() && b[p] != 0) text.append(b[p++], ' ');
      } else if (c <= 0x7F) {
        text.push_back(static_cast<char>(c));
      } else if (c <= 0xFD) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "[%02X]", c);
        text += hex;
      } else if (p < b.size()) {
        std::string w(LegacyTokenWord(TokenName, b[p++]));
        if (c == 0xFF)
          for (char& ch : w)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
        text += w;
      }
    }
    if (p < b.size()) ++p;  // the 0 byte
    if (text.compare(0, 2, ";;") == 0) text.erase(0, 2);
    const int top = kind >> 5;
    if (top == 1 || top == 5) text = "; " + text;
    addLoadedLine(prev, first, text);
    TLine& l = d.LineRec(prev);
    if (error != 0) l.ErrorMsg = "EError " + std::to_string(error);
    l.Mark = kind & 0x0F;
  }
  Editor.UpdateView();
  return true;
}

bool DocumentFiles::ExportDocumentToOldTorvex(std::string Filename, bool ForceOverwrite) {
  if (Filename.empty() || !askOverwrite(Filename, ForceOverwrite)) return false;
  const EditorDocument& d = Editor.Doc;
  std::vector<uint8_t> out(kLegacyHeaderLength, 0);
  out[0] = static_cast<uint8_t>(kLegacyHeaderLength);
  out[1] = static_cast<uint8_t>(kLegacyHeaderLength >> 8);
  const std::string header =
      "Torvex editor block file: do not edit this file with any other editor.\r\n"
      "Created and last edited by tarn.\r\nToken Set 0\r\nCursor 1, 1, level 0\r\n";
  std::memcpy(out.data() + 2, header.data(), header.size());
  out[kLegacyHeaderLength - 3] = '\r';
  out[kLegacyHeaderLength - 2] = '\n';
  out[kLegacyHeaderLength - 1] = 0x1A;
  for (int n = 1; n <= d.FnLines(); ++n) {
    const uint8_t head[] = {0x00, 0x00, 0x80, 0x00};
    out.insert(out.end(), head, head + 4);
    const std::string& t = d.LineRec(n).Text;
    out.insert(out.end(), t.begin(), t.end());
    out.push_back(0);
  }
  out.push_back(0xFF);
  return writeFile(Filename, out);
}

}  // namespace tarn
