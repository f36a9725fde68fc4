#pragma once
// Loading and saving an editor's document: plain text, the editor's own
// checksummed block file (.qlx) and the legacy tokenised block file. Every
// load fills the lines' metadata, tokenises them and leaves the undo
// history empty; every save goes to a temporary file that replaces the old
// one only when it is complete.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

class EditorView;

// Optional parts of a block file, as the flags word of its header holds them.
enum TSaveOption : uint16_t {
  DocumentStatus = 0x0001,
  DocumentSelection = 0x0002,
  DocumentTabs = 0x0004,
  DocumentUser = 0x0008,
  LineTimeDate = 0x0100,
  LineFlags = 0x0200,
  LineMarks = 0x0400,
  LineUser = 0x0800,
  LineErrors = 0x1000,
  LineSession = 0x2000,
  LineAuthor = 0x4000,
};
using TSaveOptions = uint16_t;
inline constexpr TSaveOptions kAllSaveOptions = 0x7F0F;

enum TSaveAction : uint8_t { SaveOverwrite, SaveRename, SaveAbort };

// The signature string's text: the file begins with its length word.
extern const std::string_view kBlockFileSignature;

class DocumentFiles {
 public:
  explicit DocumentFiles(EditorView& Editor);

  EditorView& Editor;
  TSaveOptions SaveOptions = kAllSaveOptions;

  // Events (called only when set).
  std::function<void(std::string& Filename, TSaveAction& Action)> RequestOverwrite;
  std::function<void(int Line, std::string& S, int& MetaIndex, bool& bWriteString)> OnMetastatement;
  std::function<void()> OnSaveDoc;
  std::function<void(int Line)> OnSaveLine;
  std::function<void(int N)> OnLoadDoc;
  std::function<void(int Line, int N)> OnLoadLine;
  // A load or save that went wrong, in words for the user.
  std::function<void(const std::string&)> OnError;
  std::string LastError;

  // The document came from a damaged block file: the next block or text
  // save over that file first keeps the damaged original as a numbered copy.
  bool DamagedOriginal = false;
  std::string DamagedFile;

  void OpenDocument(const std::string& Name);
  // False when the host's save request left the document changed.
  bool UnLoadDocument();
  void ClearChanges();

  bool LoadTextDocument(const std::string& Filename);
  bool InsertTextDocument(const std::string& Filename);
  bool LoadTextStrings(const std::vector<std::string>& Lines);
  void InsertTextStrings(const std::vector<std::string>& Lines);
  bool SaveTextDocument(std::string Filename, bool ForceOverwrite);

  bool LoadDocument(const std::string& Filename);
  bool SaveDocument(std::string Filename, bool ForceOverwrite);

  bool LoadTorvexDocument(const std::string& Filename, const std::string& Tokens);
  bool InsertTorvexDocument(const std::string& Filename, const std::string& TokenName);
  bool ExportDocumentToOldTorvex(std::string Filename, bool ForceOverwrite);

  // Block-file primitives, also for the host's user-block events.
  void SaveByte(uint8_t B);
  void SaveWord(uint16_t W);
  void SaveWordAt(size_t Addr, uint16_t W);
  void SaveLong(int32_t I);
  void SaveString(std::string_view S);
  void SaveBlock(const void* Data, size_t Length);
  uint8_t ReadByte();
  uint16_t ReadWord();
  int32_t ReadLong();
  std::string ReadString();
  void ReadBlock(void* Data, size_t Length);
  uint16_t CheckSum = 0;

 private:
  bool beginLoad();
  void endLoad();
  void addLoadedLine(int& Prev, bool& First, std::string_view Text);
  int prevForInsert() const;
  bool askOverwrite(std::string& Filename, bool ForceOverwrite);
  bool writeFile(const std::string& Filename, const std::vector<uint8_t>& Data);
  bool fail(const std::string& Message);
  void keepDamagedOriginal(const std::string& Filename);
  std::string readShortString();
  void saveShortString(std::string_view S);
  bool saveBlockFields(bool Header, int Line);

  // The file being written, or the file being read with its position and
  // the read limit of the current block.
  std::vector<uint8_t> out_;
  std::vector<uint8_t> in_;
  size_t pos_ = 0;
  size_t limit_ = 0;
  bool tooLong_ = false;
};

}  // namespace tarn
