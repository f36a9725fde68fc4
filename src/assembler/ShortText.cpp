#include "assembler/ShortText.h"

#include <array>
#include <utility>

namespace tarn {

namespace {

// To is empty and has room for Length characters (setShortText makes sure
// of both): the append is then a copy and the length's store, and the
// compiler, told so, leaves out its growth.
template <std::size_t Length>
void appendShortText(std::string& To, const char* From) {
  if (!To.empty() || To.capacity() < Length) __builtin_unreachable();
  To.append(From, Length);
}

template <std::size_t... Lengths>
constexpr auto shortTextAppenders(std::index_sequence<Lengths...>) {
  return std::array<ShortTextAppender, sizeof...(Lengths)>{&appendShortText<Lengths>...};
}

// Out of line: its growth would make the way to the appenders save registers.
[[gnu::noinline]] void assignText(std::string& To, const char* From, std::size_t Length) {
  To.assign(From, Length);
}

}  // namespace

constexpr std::array<ShortTextAppender, 16> kShortTextAppenders =
    shortTextAppenders(std::make_index_sequence<16>());

void setShortText(std::string& To, const char* From, std::size_t Length) {
  if (Length < kShortTextAppenders.size() && To.capacity() >= kShortTextAppenders.size() - 1) {
    To.clear();
    kShortTextAppenders[Length](To, From);
    return;
  }
  assignText(To, From, Length);
}

}  // namespace tarn
