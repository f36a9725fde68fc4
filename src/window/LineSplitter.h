#pragma once
// Splitting a text into lines, the text coming in pieces of any size: a
// file is read a piece at a time and never held whole, so a source of a
// quarter of a million lines costs the memory of its lines alone.
//
// Lines end at LF, CR LF or a lone CR; a piece may end anywhere, between
// the CR and the LF of one line end as well. The last line needs no end,
// and an end after it makes no empty line: "a\nb" and "a\nb\n" are both
// the lines "a" and "b". An empty text has no lines. NUL bytes are kept in
// the lines; sawNul() tells whether there were any.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

class LineSplitter {
 public:
  // Appends the lines to *out; null only counts them.
  explicit LineSplitter(std::vector<std::string>* out) : out_(out) {}

  void feed(const char* data, std::size_t size);
  void feed(std::string_view text) { feed(text.data(), text.size()); }
  // Ends the text: a last line without a line end is a line too.
  void finish();

  // The lines so far (after finish(), all of them).
  std::size_t count() const { return count_; }
  // Whether the lines so far hold a NUL byte (counting alone does not look).
  bool sawNul() const { return nul_; }

 private:
  void countPiece(const char* data, std::size_t size);
  void split(const char* data, std::size_t size);

  std::vector<std::string>* out_;
  // The start of a line that the last piece left open.
  std::string carry_;
  bool open_ = false;     // bytes of the line after the last line end were fed
  bool afterCR_ = false;  // the last piece ended in a CR: an LF first is its end
  bool nul_ = false;
  std::size_t count_ = 0;
};

// The lines of the regular file path (see LineSplitter), read in pieces: once
// to count them, so that the vector of lines is made once at its size, and
// again to make them. False, with lines left alone, when the file does not
// open or read, is not a regular file, is larger than maxBytes, or (with
// refuseNul) holds a NUL byte, which *sawNul then tells.
bool readFileLines(const std::string& path, uint64_t maxBytes, std::vector<std::string>& lines,
                   bool refuseNul = false, bool* sawNul = nullptr);

}  // namespace tarn
