// Plain text, block files and legacy files: load and save.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "editor/DocumentFiles.h"
#include "platform/Files.h"

namespace tarn {
namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// Only the prefix is added to the name, so two tests that pass the same Name share one file. Each
// test therefore picks its own name and removes the file at its end.
std::string tempPath(const std::string& Name) {
  return ::testing::TempDir() + "/docfiles-" + Name;
}

void writeBytes(const std::string& Path, const std::string& Data) {
  std::ofstream(Path, std::ios::binary) << Data;
}

// A file that can't be read comes back as an empty vector, the same as a file of no bytes. Tests
// assert that the save succeeded before they compare what this returns.
Bytes readBytes(const std::string& Path) {
  return platform::readWholeFile(Path).value_or(Bytes());
}

// Where two files part: -1 when they are the same.
long firstDifference(const Bytes& A, const Bytes& B) {
  // The common prefix is compared first. If it matches but the lengths differ, the result is the
  // shorter length: {1,2} against {1,2,3} gives 2, the first index found in only one of them.
  for (size_t i = 0; i < std::min(A.size(), B.size()); ++i)
    if (A[i] != B[i]) return static_cast<long>(i);
  return A.size() == B.size() ? -1 : static_cast<long>(std::min(A.size(), B.size()));
}

// The member `files` is built on the view `v` of the base class, which C++ constructs first. The
// default of one empty string gives a document with a single empty line.
struct FileFixture : ViewFixture {
  DocumentFiles files{v};
  explicit FileFixture(const Lines& L = {""}) : ViewFixture(L) {}
};

// ---- An independent reader of the block format ---------------------------

struct Block {
  // Offset of the block's check word in the file, not of its body: start + 2 is the length word
  // and start + 4 the first body byte. The damage test aims its changes with these offsets.
  size_t start = 0;
  Bytes body;  // the bytes after the length word
};

// Splits a block file into its blocks, checking the signature, every
// block's check word and that the lengths end exactly at the end of the file.
bool splitBlocks(const Bytes& F, std::vector<Block>& Out, std::string& Why) {
  // The text is 53 bytes long and is preceded by its own length as a two-byte word, low byte first
  // (53, 0). The blocks therefore begin at offset 2 + 53 = 55.
  const std::string sig = "WinKelo File - Open only with VQT Certified Editor\r\n\x1a";
  if (F.size() < 55 || F[0] != 53 || F[1] != 0 ||
      std::string(F.begin() + 2, F.begin() + 55) != sig) {
    Why = "signature";
    return false;
  }
  size_t p = 55;
  // A block that would run past the end is refused below, so the loop can only finish with p
  // exactly at the end of the file.
  while (p < F.size()) {
    if (p + 4 > F.size()) {
      Why = "short block head at " + std::to_string(p);
      return false;
    }
    // Both words are stored low byte first: the check word, then the count of body bytes. The four
    // bytes of this head are not part of that count.
    const unsigned check = F[p] | F[p + 1] << 8;
    const size_t len = F[p + 2] | F[p + 3] << 8;
    if (p + 4 + len > F.size()) {
      Why = "block past the end at " + std::to_string(p);
      return false;
    }
    // The sum takes in the two length bytes as well as the body, so a changed length is noticed
    // too. Check word and sum must add up to 0xFFFF in 16 bits: for the body {1,2} the sum is 2 +
    // 0 + 1 + 2 = 5 and the check word must be 0xFFFA.
    unsigned sum = F[p + 2] + F[p + 3];
    for (size_t i = 0; i < len; ++i) sum += F[p + 4 + i];
    if (((check + sum) & 0xFFFF) != 0xFFFF) {
      Why = "check at " + std::to_string(p);
      return false;
    }
    Out.push_back({p, Bytes(F.begin() + static_cast<long>(p) + 4,
                            F.begin() + static_cast<long>(p + 4 + len))});
    p += 4 + len;
  }
  return true;
}

// Cycles through seven kinds of line so that labels, quotes, an empty line and bytes above 0x7F
// all pass through the formats. The lines hold no tabs and no trailing blanks, which a text load
// would change.
Lines sampleSource(int N) {
  Lines out;
  for (int i = 0; i < N; ++i) {
    switch (i % 7) {
      case 0:
        out.push_back("label" + std::to_string(i) + ":");
        break;
      case 1:
        out.push_back("        ld      a,(ix+" + std::to_string(i % 100) + ")");
        break;
      case 2:
        out.push_back("        ; a comment with \"quotes\" and 'ticks'");
        break;
      case 3:
        out.push_back("");
        break;
      case 4:
        out.push_back("        defb    1,2,3,\"text\",0");
        break;
      case 5:
        // Here i % 7 is 5, so i - 5 is the index of the label line in the same group of seven:
        // line index 12 jumps to label7.
        out.push_back("        djnz    label" + std::to_string(i - 5));
        break;
      default:
        out.push_back("\xA3 8-bit \xFF text");
        break;
    }
  }
  return out;
}

// Gives the lines every kind of data a block file can carry.
void decorate(FileFixture& F) {
  EditorDocument& d = F.d;
  for (int n = 1; n <= d.FnLines(); ++n) {
    TLine& l = d.LineRec(n);
    l.Stamp = 0x5A000000 + n;
    l.Session = n % 5;
    l.UserFlags = static_cast<uint16_t>(n * 3);
    if (n % 11 == 0) l.ErrorMsg = "Eerror " + std::to_string(n);
    if (n % 13 == 0) l.ErrorMsgIgnore = "Wignored";
    if (n % 17 == 0) l.Mark = static_cast<uint8_t>(n % 16 + 1);
    l.Author = n % 2 ? "ann" : "bob";
  }
  d.FComment = "a comment";
  d.FStamp = 0x12345678;
  d.FSession = 42;
  d.FUserFlags = 0x1234;
  d.FReadOnly = true;
  F.v.FNestLvl = 2;
  F.v.FTabMode = Variable;
  F.v.SetTabWidth(4);
  F.v.FTabLine = "ld   a,1";
  // The column comes first, then the row: after loading, the test expects Row 3 and Column 5. The
  // selection below is likewise given as x1, y1, x2, y2.
  F.at(5, 3);
  F.v.SetSelect(2, 2, 7, 4);
  F.v.UpdateView();
}

TEST(BlockFile, RoundTripWithEveryOption) {
  FileFixture a(sampleSource(300));
  decorate(a);
  Bytes userDoc = {1, 2, 3};
  // The host's own data is written from inside the callbacks, which SaveDocument calls while it
  // builds the document's block and the line blocks. The data adds no blocks of its own, as the
  // count of 301 below shows.
  a.files.OnSaveDoc = [&] { a.files.SaveBlock(userDoc.data(), userDoc.size()); };
  a.files.OnSaveLine = [&](int Line) {
    if (Line % 50 == 0) a.files.SaveLong(Line * 1000);
  };
  const std::string path = tempPath("all.qlx");
  ASSERT_TRUE(a.files.SaveDocument(path, true));
  const Bytes first = readBytes(path);
  std::vector<Block> blocks;
  std::string why;
  ASSERT_TRUE(splitBlocks(first, blocks, why)) << why;
  // One header block and one block for each of the 300 lines, so blocks[n] belongs to line n.
  EXPECT_EQ(blocks.size(), 301u);

  FileFixture b;
  std::vector<int> loadedUser;
  int docUser = -1;
  // N is the number of user bytes stored for the document, here the 3 bytes of userDoc.
  b.files.OnLoadDoc = [&](int N) {
    docUser = N;
    b.files.ReadByte();  // reads less than there is: the rest is skipped
  };
  b.files.OnLoadLine = [&](int Line, int N) {
    if (N == 4) loadedUser.push_back(b.files.ReadLong() - Line * 1000);
  };
  ASSERT_TRUE(b.files.LoadDocument(path)) << b.files.LastError;
  EXPECT_EQ(docUser, 3);
  EXPECT_EQ(loadedUser, (std::vector<int>{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(b.d.lines(), a.d.lines());
  for (int n = 1; n <= a.d.FnLines(); ++n) {
    const TLine& x = a.d.LineRec(n);
    const TLine& y = b.d.LineRec(n);
    ASSERT_EQ(x.Stamp, y.Stamp) << n;
    ASSERT_EQ(x.Session, y.Session) << n;
    ASSERT_EQ(x.UserFlags, y.UserFlags) << n;
    ASSERT_EQ(x.ErrorMsg, y.ErrorMsg) << n;
    ASSERT_EQ(x.ErrorMsgIgnore, y.ErrorMsgIgnore) << n;
    ASSERT_EQ(x.Mark, y.Mark) << n;
    ASSERT_EQ(x.Author, y.Author) << n;
    // Only the expanded bit is compared, so a difference in the other flag bits does not fail the
    // test.
    ASSERT_EQ(x.Flags & kLineExpanded, y.Flags & kLineExpanded) << n;
  }
  EXPECT_EQ(b.d.FComment, "a comment");
  EXPECT_EQ(b.d.FStamp, 0x12345678);
  EXPECT_EQ(b.d.FSession, 42);
  EXPECT_EQ(b.d.FUserFlags, 0x1234);
  EXPECT_TRUE(b.d.FReadOnly);
  EXPECT_EQ(b.v.FNestLvl, 2);
  EXPECT_EQ(b.v.FTabMode, Variable);
  EXPECT_EQ(b.v.TabWidth(), 4);
  EXPECT_EQ(b.v.FTabLine, "ld   a,1");
  EXPECT_EQ(b.d.FView.Row, 3);
  EXPECT_EQ(b.d.FView.Column, 5);
  EXPECT_EQ((std::vector<int>{b.d.FView.SelX1, b.d.FView.SelY1, b.d.FView.SelX2, b.d.FView.SelY2}),
            (std::vector<int>{2, 2, 7, 4}));
  // Loading must not count as an edit: the document is unchanged and the load itself can't be
  // undone.
  EXPECT_FALSE(b.d.FDocChanged);
  EXPECT_FALSE(b.d.CanUndo());
  ExpectConsistent(b);

  // Saving what was loaded gives the same bytes.
  b.files.OnSaveDoc = [&] { b.files.SaveBlock(userDoc.data(), userDoc.size()); };
  // The user data is not kept by the document, so the second fixture needs save callbacks that
  // write the same bytes again. Without them the two files would differ.
  b.files.OnSaveLine = [&](int Line) {
    if (Line % 50 == 0) b.files.SaveLong(Line * 1000);
  };
  const std::string again = tempPath("again.qlx");
  ASSERT_TRUE(b.files.SaveDocument(again, true));
  EXPECT_EQ(firstDifference(readBytes(again), first), -1);
  std::remove(path.c_str());
  std::remove(again.c_str());
}

// Pins the exact bytes of the smallest form of the file, which a round trip alone can't do: a save
// and a load that share the same mistake would still agree.
TEST(BlockFile, HeaderWithoutOptions) {
  FileFixture f({"ld a,1", "ret"});
  f.d.FStamp = 0x01020304;
  f.d.FSession = 7;
  f.d.FComment = "hi";
  // With no options set, the per-line stamp, session and author are not written, and the line
  // block shrinks to its text and one flag byte.
  f.files.SaveOptions = 0;
  const std::string path = tempPath("none.qlx");
  ASSERT_TRUE(f.files.SaveDocument(path, true));
  std::vector<Block> blocks;
  std::string why;
  ASSERT_TRUE(splitBlocks(readBytes(path), blocks, why)) << why;
  ASSERT_EQ(blocks.size(), 3u);
  // The stamp 0x01020304 appears low byte first as 04 03 02 01, followed by the session 7. The
  // comment closes the block, with its length 2 as a two-byte word before "hi".
  const Bytes header = {0x00, 0x02, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01, 7,
                        0,    0,    0,    0,    0,    2,    0,    'h',  'i'};
  EXPECT_EQ(blocks[0].body, header);
  // A two-byte length, the six characters of the text and the flags: 9 bytes in all.
  const Bytes line = {6, 0, 'l', 'd', ' ', 'a', ',', '1', kLineExpanded | kLineVisible};
  EXPECT_EQ(blocks[1].body, line);
  FileFixture g;
  ASSERT_TRUE(g.files.LoadDocument(path));
  EXPECT_EQ(g.d.lines(), (Lines{"ld a,1", "ret"}));
  EXPECT_EQ(g.d.LineRec(2).Stamp, 0x01020304);  // the document's stamp
  // Like the stamp, the session of a line that stored none is taken from the document. The author
  // has no such fallback and stays empty.
  EXPECT_EQ(g.d.LineRec(2).Session, 7);
  EXPECT_EQ(g.d.LineRec(2).Author, "");
  std::remove(path.c_str());
}

TEST(BlockFile, DamageKeepsTheLinesBeforeItAndTheOriginal) {
  FileFixture a(sampleSource(40));
  const std::string path = tempPath("damaged.qlx");
  ASSERT_TRUE(a.files.SaveDocument(path, true));
  const Bytes good = readBytes(path);
  std::vector<Block> blocks;
  std::string why;
  ASSERT_TRUE(splitBlocks(good, blocks, why));
  // Zero can mean "none" for both offsets because no case needs to cut or flip at offset 0, which
  // lies in the signature.
  struct Case {
    const char* name;
    size_t cut;   // keep this many bytes (0: all)
    size_t flip;  // change this byte (0: none)
    int linesKept;
  } cases[] = {
      {"byte in line 10", 0, blocks[10].start + 5, 9},
      {"check word of line 1", 0, blocks[1].start, 0},
      {"header", 0, blocks[0].start + 6, 0},
      {"truncated in line 21", blocks[21].start + 7, 0, 20},
  };
  for (const Case& c : cases) {
    Bytes bad = good;
    if (c.cut) bad.resize(c.cut);
    if (c.flip) bad[c.flip] ^= 0x40;
    writeBytes(path, std::string(bad.begin(), bad.end()));
    FileFixture f;
    EXPECT_FALSE(f.files.LoadDocument(path)) << c.name;
    EXPECT_EQ(f.d.FnLines(), c.linesKept) << c.name;
    // The lines before the damage must be the real ones, not merely the right number of them.
    for (int n = 1; n <= f.d.FnLines(); ++n) ASSERT_EQ(f.d.GetLineText(n), a.d.GetLineText(n));
    EXPECT_NE(f.files.LastError.find("damaged"), std::string::npos) << c.name;
    EXPECT_TRUE(f.files.DamagedOriginal);
    // The next save first keeps the damaged file.
    f.d.AddLine("more");
    // Saving over the damaged file succeeds, but its bytes must first be copied to a numbered name
    // beside it, as the next check shows.
    ASSERT_TRUE(f.files.SaveDocument(path, true));
    EXPECT_EQ(readBytes(path + ".damaged.1"), bad) << c.name;
    // Without this the copy would still be there for the next case, which again expects its own
    // bytes under the number 1.
    std::remove((path + ".damaged.1").c_str());
  }
  // A file that ends exactly after a block is complete as far as it goes.
  Bytes shorter(good.begin(), good.begin() + static_cast<long>(blocks[5].start));
  writeBytes(path, std::string(shorter.begin(), shorter.end()));
  FileFixture f;
  EXPECT_TRUE(f.files.LoadDocument(path));
  // The cut at the start of block 5 leaves the header and blocks 1 to 4, so four lines load and no
  // damage is reported.
  EXPECT_EQ(f.d.FnLines(), 4);
  std::remove(path.c_str());
}

// LoadDocument falls back to reading text when the signature is absent, and still returns true. An
// empty file gives a document of zero lines, unlike a new document, which has one empty line.
TEST(BlockFile, WithoutTheSignatureItIsText) {
  const std::string path = tempPath("plain.qlx");
  writeBytes(path, "ld a,1\r\nret\r\n");
  FileFixture f;
  EXPECT_TRUE(f.files.LoadDocument(path));
  EXPECT_EQ(f.d.lines(), (Lines{"ld a,1", "ret"}));
  writeBytes(path, "");
  EXPECT_TRUE(f.files.LoadDocument(path));
  EXPECT_EQ(f.d.FnLines(), 0);
  std::remove(path.c_str());
}

// A block's length word has 16 bits, so a body can't exceed 65535 bytes. A save that meets a
// larger one must fail as a whole, leave the file on disk untouched and keep the document marked
// as changed.
TEST(BlockFile, SaveRefusesWhatDoesNotFit) {
  FileFixture f({"short"});
  const std::string path = tempPath("toolong.qlx");
  ASSERT_TRUE(f.files.SaveDocument(path, true));
  const Bytes before = readBytes(path);
  f.d.AddLine(std::string(70000, 'x'));
  ASSERT_TRUE(f.d.FDocChanged);
  EXPECT_FALSE(f.files.SaveDocument(path, true));
  // The message names the line so that the user can find it among the others.
  EXPECT_NE(f.files.LastError.find("line 2"), std::string::npos);
  EXPECT_EQ(readBytes(path), before);
  EXPECT_TRUE(f.d.FDocChanged);
  // A line that alone fits but whose block does not is refused as well.
  f.d.SetLineText(2, std::string(65535, 'y'));
  // The text length still fits its own word, but the body needs 2 + 65535 + 1 = 65538 bytes even
  // before the message is counted.
  f.d.LineRec(2).ErrorMsg = "Esome error";
  EXPECT_FALSE(f.files.SaveDocument(path, true));
  EXPECT_EQ(readBytes(path), before);
  // A text save has no such limit.
  EXPECT_TRUE(f.files.SaveTextDocument(tempPath("long.txt"), true));
  std::remove(path.c_str());
  std::remove(tempPath("long.txt").c_str());
}

// The path runs through an ordinary file as if it were a folder, so no file can be created there.
// That makes the save fail without depending on access rights.
TEST(BlockFile, AFailedSaveKeepsTheDocumentChanged) {
  FileFixture f({"x"});
  const std::string blocker = tempPath("not-a-folder");
  writeBytes(blocker, "file");
  f.d.AddLine("y");
  std::vector<std::string> errors;
  f.files.OnError = [&](const std::string& E) { errors.push_back(E); };
  EXPECT_FALSE(f.files.SaveDocument(blocker + "/doc.qlx", true));
  EXPECT_FALSE(f.files.SaveTextDocument(blocker + "/doc.asm", true));
  EXPECT_TRUE(f.d.FDocChanged);
  // Each failed save reports through OnError exactly once, for the block format and for text
  // alike.
  EXPECT_EQ(errors.size(), 2u);
  EXPECT_EQ(readBytes(blocker), (Bytes{'f', 'i', 'l', 'e'}));
  std::remove(blocker.c_str());
}

// Passing false as the second argument makes the save ask before it replaces an existing file.
// SaveAbort makes it return false with the old bytes kept; SaveRename saves under the name the
// callback put in its first parameter.
TEST(BlockFile, OverwriteRequest) {
  FileFixture f({"x"});
  const std::string path = tempPath("ask.qlx");
  writeBytes(path, "old");
  int asked = 0;
  f.files.RequestOverwrite = [&](std::string&, TSaveAction& A) {
    ++asked;
    A = SaveAbort;
  };
  EXPECT_FALSE(f.files.SaveDocument(path, false));
  EXPECT_EQ(readBytes(path), (Bytes{'o', 'l', 'd'}));
  f.files.RequestOverwrite = [&](std::string& Name, TSaveAction& A) {
    ++asked;
    Name = tempPath("renamed.qlx");
    A = SaveRename;
  };
  // A leftover from an earlier run would make the existence check below pass even if nothing had
  // been saved.
  std::remove(tempPath("renamed.qlx").c_str());
  EXPECT_TRUE(f.files.SaveDocument(path, false));
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(platform::fileExists(tempPath("renamed.qlx")));
  std::remove(path.c_str());
  std::remove(tempPath("renamed.qlx").c_str());
}

// A CR LF pair, a lone LF and a lone CR each end a line. An end after the last line adds no empty
// line, and a last line without an end still counts. Tabs become blanks up to the next multiple of
// eight columns, so after "ABC" a tab gives five.
TEST(TextFile, LineEndsAndTabs) {
  struct Case {
    const char* name;
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"LF", "a\nb\n", {"a", "b"}},
      {"lone CR", "A\rB\n", {"A", "B"}},
      {"no final end", "a\r\nb", {"a", "b"}},
      {"empty lines", "\r\n\r\nx", {"", "", "x"}},
      {"tab first", "\tx", {"        x"}},
      {"tab after three", "ABC\tx", {"ABC     x"}},
      {"trailing blanks", "ab  \t\r\n", {"ab"}},
  };
  const std::string path = tempPath("text.asm");
  for (const auto& c : cases) {
    writeBytes(path, c.bytes);
    FileFixture f;
    ASSERT_TRUE(f.files.LoadTextDocument(path)) << c.name;
    EXPECT_EQ(f.d.lines(), c.lines) << c.name;
    EXPECT_EQ(f.d.FFileName, path);
    EXPECT_FALSE(f.d.FDocChanged);
    EXPECT_FALSE(f.d.CanUndo());
    EXPECT_EQ(f.row(), 1);
  }
  std::remove(path.c_str());
}

// {{TAB}} is written as a real tab character, while other text in double braces is a metastatement
// that the host expands. With no handler set, "{{meta}}" and "{{}}" write nothing, not even an
// empty line.
TEST(TextFile, SaveWithTabsAndMetastatements) {
  FileFixture f({"{{TAB}}abc", "{{meta}}", "x", "{{TAB}}", "{{}}"});
  const std::string path = tempPath("meta.asm");
  ASSERT_TRUE(f.files.SaveTextDocument(path, true));
  const Bytes got = readBytes(path);
  EXPECT_EQ(std::string(got.begin(), got.end()), "\tabc\r\nx\r\n\t\r\n");
  EXPECT_EQ(f.d.LineRec(2).GeneratedStartLine, 2);
  EXPECT_EQ(f.d.LineRec(2).GeneratedEndLine, 1);
  EXPECT_EQ(f.d.LineRec(3).GeneratedStartLine, 2);
  EXPECT_EQ(f.v.FindGeneratedLinesLine(2), 3);
  // The handler is called again until it sets Index to 0, and Write decides whether S is output.
  // Index runs 1, 2, 3 here and 2 is held back, so each metastatement writes "; meta 1" and ";
  // meta 3". The second one starts at 1 again.
  f.files.OnMetastatement = [](int, std::string& S, int& Index, bool& Write) {
    S = "; meta " + std::to_string(Index);
    Write = Index != 2;
    Index = Index == 3 ? 0 : Index + 1;
  };
  ASSERT_TRUE(f.files.SaveTextDocument(path, true));
  const Bytes with = readBytes(path);
  EXPECT_EQ(std::string(with.begin(), with.end()),
            "\tabc\r\n; meta 1\r\n; meta 3\r\nx\r\n\t\r\n; meta 1\r\n; meta 3\r\n");
  EXPECT_EQ(f.d.LineRec(2).GeneratedEndLine, 3);
  std::remove(path.c_str());
}

TEST(TextFile, InsertAndStrings) {
  FileFixture f({"one", "two"});
  f.at(1, 2);
  f.files.InsertTextStrings({"a", "b"});
  EXPECT_EQ(f.d.lines(), (Lines{"one", "a", "b", "two"}));
  f.at(3, 2);
  // This replaces the whole document but, unlike LoadTextDocument, leaves the cursor where it was,
  // at row 2 and column 3, and sets no file name.
  ASSERT_TRUE(f.files.LoadTextStrings({"x\ty", "z"}));
  EXPECT_EQ(f.d.lines(), (Lines{"x       y", "z"}));
  EXPECT_EQ(f.d.FFileName, "");
  EXPECT_EQ(f.row(), 2);
  EXPECT_EQ(f.col(), 3);
  // A document the host does not save stays loaded.
  f.d.AddLine("changed");
  // The callback does nothing, so the document is still changed when it returns. The load must
  // then give up, or the edit would be lost.
  f.d.RequestSaveFile = [] {};
  EXPECT_FALSE(f.files.LoadTextStrings({"new"}));
  EXPECT_EQ(f.d.FnLines(), 3);
}

// Real sources through every format.
TEST(Formats, RoundTripsOfSources) {
  std::vector<Lines> sources = {sampleSource(3000)};
  const std::string zex = std::string(TARN_SHARED_DIR) + "/testdata/zex/zexdoc.z80";
  // The larger source is used only where it is present. It goes through a text load first, so its
  // tabs and trailing blanks are already converted and the later comparisons of lines can be
  // exact.
  if (platform::fileExists(zex)) {
    FileFixture f;
    ASSERT_TRUE(f.files.LoadTextDocument(zex));
    sources.push_back(f.d.lines());
  }
  for (const Lines& src : sources) {
    FileFixture a(src);
    a.files.SaveOptions = static_cast<TSaveOptions>(kAllSaveOptions & ~LineAuthor);
    const std::string txt = tempPath("src.asm"), qlx = tempPath("src.qlx");
    ASSERT_TRUE(a.files.SaveTextDocument(txt, true));
    ASSERT_TRUE(a.files.SaveDocument(qlx, true));
    FileFixture b, c;
    ASSERT_TRUE(b.files.LoadTextDocument(txt));
    ASSERT_TRUE(c.files.LoadDocument(qlx));
    EXPECT_EQ(b.d.lines(), src);
    EXPECT_EQ(c.d.lines(), src);
    const std::string txt2 = tempPath("src2.asm"), qlx2 = tempPath("src2.qlx");
    // The options decide which fields are written, so the second save needs the same ones for the
    // bytes to match.
    c.files.SaveOptions = a.files.SaveOptions;
    ASSERT_TRUE(b.files.SaveTextDocument(txt2, true));
    ASSERT_TRUE(c.files.SaveDocument(qlx2, true));
    EXPECT_EQ(firstDifference(readBytes(txt2), readBytes(txt)), -1);
    EXPECT_EQ(firstDifference(readBytes(qlx2), readBytes(qlx)), -1);
    const std::string old = tempPath("src.tvx");
    ASSERT_TRUE(a.files.ExportDocumentToOldTorvex(old, true));
    FileFixture d;
    ASSERT_TRUE(d.files.LoadTorvexDocument(old, "Z80"));
    // For the old format only the number of lines is compared, not their text.
    EXPECT_EQ(d.d.lines().size(), src.size());
    for (const std::string& p : {txt, qlx, txt2, qlx2, old}) std::remove(p.c_str());
  }
}

// Records are built byte by byte, so the reader is tested without relying on the exporter. Each
// has a four-byte head with the error number and the kind in the middle, then a body that ends
// with a zero byte.
TEST(LegacyFile, HandBuiltRecords) {
  std::string bytes;
  // The explicit count of 6 is needed because the second byte is zero and would otherwise end the
  // string. The length word counts itself: 2 + 4 = 6.
  bytes += std::string("\x06\x00XXXX", 6);  // a header of 6 bytes
  const auto record = [&](uint8_t Error, uint8_t Kind, const std::string& Body) {
    bytes.push_back(0);
    bytes.push_back(static_cast<char>(Error));
    bytes.push_back(static_cast<char>(Kind));
    bytes.push_back(0);
    bytes += Body;
    bytes.push_back(0);
  };
  record(0, 0x25, "note");                            // comment, marker 5
  record(0, 0x00, std::string("\x0A\x03", 2) + "x");  // three blanks
  record(0, 0x00, "\xFE\x82\x01\xFF\x82");            // add, two blanks, ADD
  // The unknown byte is shown as its hex code in brackets. "[9A]" takes four columns, so the tab
  // adds four blanks to reach column 9.
  record(7, 0x00, "\x9A\x09y");                       // [9A], TAB
  record(0, 0xA0, ";;cut");                           // comment kind 101
  bytes += "\x01\x02\x03\x04";                        // a head that is skipped
  // The same byte means different things by position: 01 right after FE picks a word, while 02 on
  // its own stands for three blanks.
  record(0, 0x00, "\xFE\x01\x02\xFE\x2D");            // shared words
  bytes += "\x00\x00";                                // a head cut short
  const std::string path = tempPath("legacy.tvx");
  writeBytes(path, bytes);
  FileFixture f;
  ASSERT_TRUE(f.files.LoadTorvexDocument(path, "Z80"));
  EXPECT_EQ(f.d.lines(),
            (Lines{"; note", "   x", "add  ADD", "[9A]    y", "; cut", "org   time$"}));
  EXPECT_EQ(f.d.LineRec(1).Mark, 5);
  EXPECT_EQ(f.d.LineRec(4).ErrorMsg, "EError 7");
  EXPECT_EQ(f.d.FFileName, path);
  // Words are looked up by number in the table of the named processor. 0x82 is 130, which only the
  // Z80 run finds; here both words vanish and the blanks between them do not survive either.
  FileFixture g;
  ASSERT_TRUE(g.files.LoadTorvexDocument(path, "PIC"));
  EXPECT_EQ(g.d.GetLineText(2), "   x");
  EXPECT_EQ(g.d.GetLineText(3), "");  // the PIC table has no word 130
  std::remove(path.c_str());
}

}  // namespace
}  // namespace tarn
