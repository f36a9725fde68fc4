#include "window/LineSplitter.h"

#include <cstring>
#include <memory>

#include "platform/Files.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarn {

namespace {

// The number of line ends in data[from, size): every LF, and every CR but
// one right before an LF (that pair is one line end, counted at its LF). A
// CR at the end of the piece counts: the LF that may start the next piece
// is skipped there. With SSE2 the LFs of sixteen bytes at a time are summed
// in byte lanes, which are added up before they can overflow; the CRs,
// rare but for a CR at each line end, are looked at one by one. The last
// bytes, and every byte elsewhere, one by one.
inline std::size_t countLineEnds(const char* data, std::size_t from, std::size_t size) {
  std::size_t count = 0;
  std::size_t at = from;
  const auto loneCR = [data, size](std::size_t i) { return i + 1 == size || data[i + 1] != '\n'; };
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i zero = _mm_setzero_si128();
  const auto loneCRs = [&](std::size_t block, uint32_t crs) {
    for (; crs != 0; crs &= crs - 1)
      count += loneCR(block + static_cast<std::size_t>(__builtin_ctz(crs))) ? 1 : 0;
  };
  // Thirty-two bytes a step: each lane gains at most 2 a step.
  while (size - at >= 32) {
    __m128i lanes = zero;
    for (int steps = 0; steps < 127 && size - at >= 32; ++steps, at += 32) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 16));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(a, lf));  // an LF is -1 in its lane
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(b, lf));
      const __m128i crA = _mm_cmpeq_epi8(a, cr);
      const __m128i crB = _mm_cmpeq_epi8(b, cr);
      if (_mm_movemask_epi8(_mm_or_si128(crA, crB)) != 0) {
        loneCRs(at, static_cast<uint32_t>(_mm_movemask_epi8(crA)));
        loneCRs(at + 16, static_cast<uint32_t>(_mm_movemask_epi8(crB)));
      }
    }
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
  }
#endif
  for (; at < size; ++at) {
    const char c = data[at];
    if (c == '\n' || (c == '\r' && loneCR(at))) ++count;
  }
  return count;
}

}  // namespace

void LineSplitter::countPiece(const char* data, std::size_t size) {
  std::size_t from = 0;
  if (afterCR_ && data[0] == '\n') from = 1;
  count_ += countLineEnds(data, from, size);
  const char last = data[size - 1];
  afterCR_ = last == '\r';
  // A piece that was only the LF of a CR LF leaves no line open either.
  open_ = last != '\r' && last != '\n';
}

void LineSplitter::split(const char* data, std::size_t size) {
  // The text is compared sixteen bytes at a time and the line ends of a
  // block (LF and CR alike) are taken from its bit masks, rather than by a
  // search call per line, which costs more than the search itself on lines
  // of twenty-odd characters. Each end makes its line at once: the LF of a
  // CR LF is skipped by the CR's end moving the line start past it, so a
  // file with CR LF ends takes the same path as one with LFs. A line that
  // an earlier piece left open is ended first, byte by byte, so that the
  // loops after it make every line straight from the piece. Sixteen-byte
  // loads are whole blocks inside the piece: nothing past its end is read.
  // The NUL test is one search over the piece.
  std::vector<std::string>& out = *out_;
  const std::size_t before = out.size();
  const char* const stop = data + size;
  const char* begin = data;
  if (afterCR_) {
    afterCR_ = false;
    if (*begin == '\n') ++begin;
  }
  // In a register: the stores into the lines could otherwise alias the
  // member.
  bool afterCR = false;
  // The line that begins at begin ends at end, a CR when cr.
  const auto lineEnd = [&](const char* end, bool cr) {
    begin = end + 1;
    if (cr) {
      if (begin == stop)
        afterCR = true;  // an LF that starts the next piece is this end's
      else if (*begin == '\n')
        ++begin;
    }
  };
  const char* at = begin;
  if (open_) {
    while (at != stop && *at != '\n' && *at != '\r') ++at;
    carry_.append(begin, static_cast<std::size_t>(at - begin));
    if (at != stop) {
      out.push_back(std::move(carry_));
      carry_.clear();
      open_ = false;
      lineEnd(at, *at == '\r');
      at = begin;
    } else {
      begin = stop;  // all of it joined the carry; the line stays open
    }
  }
  const auto endAt = [&](const char* end, bool cr) {
    if (end < begin) return;  // the LF of a CR LF, whose CR ended the line
    out.emplace_back(begin, static_cast<std::size_t>(end - begin));
    lineEnd(end, cr);
  };
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (; stop - at >= 16; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const auto crs = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)));
    auto ends = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf))) | crs;
    for (; ends != 0; ends &= ends - 1) {
      const int bit = __builtin_ctz(ends);
      endAt(at + bit, (crs >> bit) & 1);
    }
  }
#endif
  for (; at < stop; ++at)
    if (*at == '\n' || *at == '\r') endAt(at, *at == '\r');
  if (begin < stop) {
    carry_.append(begin, static_cast<std::size_t>(stop - begin));
    open_ = true;
  }
  afterCR_ = afterCR;
  if (!nul_) nul_ = std::memchr(data, 0, size) != nullptr;
  count_ += out.size() - before;
}

void LineSplitter::feed(const char* data, std::size_t size) {
  if (size == 0) return;
  if (out_)
    split(data, size);
  else
    countPiece(data, size);
}

void LineSplitter::finish() {
  afterCR_ = false;
  if (!open_) return;
  ++count_;
  open_ = false;
  if (!out_) return;
  out_->push_back(std::move(carry_));
  carry_.clear();
}

bool readFileLines(const std::string& path, uint64_t maxBytes, std::vector<std::string>& lines,
                   bool refuseNul, bool* sawNul) {
  if (sawNul) *sawNul = false;
  platform::PieceReader file;
  if (!file.open(path, maxBytes)) return false;
  // Pieces that stay in the cache while they are split; the file is never
  // in memory whole, which for a large source saves the memory (and the
  // first touch of each page) of a copy that is thrown away at once.
  constexpr std::size_t kPiece = 64 * 1024;
  const auto buffer = std::make_unique_for_overwrite<char[]>(kPiece);
  // The first piece: a file that fits in it whole is split from it, read
  // once. (A file of just a piece needs the reading that finds its end.)
  std::size_t first = 0;
  for (;;) {
    const long n = file.read(buffer.get() + first, kPiece - first);
    if (n < 0) return false;
    if (n == 0) break;
    first += static_cast<std::size_t>(n);
    if (first == kPiece) break;
  }
  const bool whole = first < kPiece;
  // Feeds splitter the have bytes in the buffer and then, unless the file
  // was read whole, the rest of the file.
  const auto readAll = [&](LineSplitter& splitter, std::size_t have) {
    for (;;) {
      splitter.feed(buffer.get(), have);
      if (refuseNul && splitter.sawNul()) {
        if (sawNul) *sawNul = true;
        return false;
      }
      if (whole) break;
      const long n = file.read(buffer.get(), kPiece);
      if (n < 0) return false;
      if (n == 0) break;
      have = static_cast<std::size_t>(n);
    }
    splitter.finish();
    return true;
  };
  LineSplitter counter(nullptr);
  if (!readAll(counter, first)) return false;
  if (!whole && !file.rewind()) return false;
  // The count is a size to reserve, not a promise: a file that changed
  // between the two readings is split as the second one found it.
  std::vector<std::string> out;
  out.reserve(counter.count());
  LineSplitter splitter(&out);
  std::size_t have = first;
  if (!whole) {
    const long n = file.read(buffer.get(), kPiece);
    if (n < 0) return false;
    have = static_cast<std::size_t>(n);
  }
  if (!readAll(splitter, have)) return false;
  lines = std::move(out);
  return true;
}

}  // namespace tarn
