#include "platform/GifWriter.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <unordered_map>

#include "platform/Files.h"

namespace tarn::platform {

namespace {

constexpr std::size_t kMaxColours = 256;

// The smallest power of two, at least 2, that holds n colours: the sizes a
// GIF colour table can have.
int tableSize(std::size_t n) {
  int size = 2;
  while (static_cast<std::size_t>(size) < n) size *= 2;
  return size;
}

// The 3-3-2 cube for frames of more than 256 colours.
uint8_t cubeIndex(uint32_t rgb) {
  return static_cast<uint8_t>(((rgb >> 16) & 0xE0) | ((rgb >> 11) & 0x1C) | ((rgb >> 6) & 0x03));
}

uint32_t cubeColour(int i) {
  const uint32_t r = (static_cast<uint32_t>(i) >> 5) & 7;
  const uint32_t g = (static_cast<uint32_t>(i) >> 2) & 7;
  const uint32_t b = static_cast<uint32_t>(i) & 3;
  return ((r * 255 / 7) << 16) | ((g * 255 / 7) << 8) | (b * 255 / 3);
}

int appendBytes(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

std::string gifError(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "GIF encoder error " + std::to_string(code);
}

}  // namespace

void GifWriter::addFrame(int Width, int Height, std::span<const uint32_t> Pixels,
                         int DelayHundredths, bool bLoopForever) {
  Frame frame;
  frame.Delay = std::clamp(DelayHundredths, 0, 65535);
  frame.bLoop = bLoopForever;
  const std::size_t count =
      static_cast<std::size_t>(std::max(0, Width)) * static_cast<std::size_t>(std::max(0, Height));
  if (count == 0 || Pixels.size() < count) {
    frames_.push_back(std::move(frame));
    return;
  }
  frame.Width = Width;
  frame.Height = Height;
  frame.Indices.resize(count);
  std::unordered_map<uint32_t, uint8_t> index;
  bool exact = true;
  uint32_t last = 0;
  uint8_t lastIndex = 0;
  bool haveLast = false;
  for (std::size_t i = 0; i < count && exact; ++i) {
    const uint32_t rgb = Pixels[i] & 0xFFFFFF;
    if (!haveLast || rgb != last) {
      auto found = index.find(rgb);
      if (found == index.end()) {
        if (frame.Palette.size() == kMaxColours) {
          exact = false;
          break;
        }
        found = index.emplace(rgb, static_cast<uint8_t>(frame.Palette.size())).first;
        frame.Palette.push_back(rgb);
      }
      last = rgb;
      lastIndex = found->second;
      haveLast = true;
    }
    frame.Indices[i] = lastIndex;
  }
  if (!exact) {
    frame.Palette.resize(kMaxColours);
    for (int i = 0; i < static_cast<int>(kMaxColours); ++i)
      frame.Palette[static_cast<std::size_t>(i)] = cubeColour(i);
    for (std::size_t i = 0; i < count; ++i) frame.Indices[i] = cubeIndex(Pixels[i]);
  }
  frame.Palette.resize(static_cast<std::size_t>(tableSize(frame.Palette.size())), 0);
  frames_.push_back(std::move(frame));
}

bool GifWriter::save(const std::string& path, std::string& error) const {
  if (path.empty()) {
    error = "no file name given";
    return false;
  }
  int width = 1, height = 1;
  for (const Frame& f : frames_) {
    width = std::max(width, f.Width);
    height = std::max(height, f.Height);
  }
  std::vector<uint8_t> bytes;
  int code = 0;
  GifFileType* gif = EGifOpen(&bytes, appendBytes, &code);
  if (!gif) {
    error = gifError(code);
    return false;
  }
  EGifSetGifVersion(gif, true);
  auto fail = [&](int failure) {
    error = gifError(failure);
    int ignored = 0;
    EGifCloseFile(gif, &ignored);
    return false;
  };
  if (EGifPutScreenDesc(gif, width, height, 8, 0, nullptr) == GIF_ERROR) return fail(gif->Error);
  for (const Frame& f : frames_) {
    if (f.bLoop) {
      static constexpr char kNetscape[] = "NETSCAPE2.0";
      static constexpr std::array<GifByteType, 3> kLoopForever{1, 0, 0};
      if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
          EGifPutExtensionBlock(gif, 11, kNetscape) == GIF_ERROR ||
          EGifPutExtensionBlock(gif, 3, kLoopForever.data()) == GIF_ERROR ||
          EGifPutExtensionTrailer(gif) == GIF_ERROR)
        return fail(gif->Error);
    }
    if (f.Width == 0) continue;
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.UserInputFlag = false;
    control.DelayTime = f.Delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    std::array<GifByteType, 4> extension{};
    EGifGCBToExtension(&control, extension.data());
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension.data()) == GIF_ERROR)
      return fail(gif->Error);
    std::vector<GifColorType> colours(f.Palette.size());
    for (std::size_t i = 0; i < f.Palette.size(); ++i)
      colours[i] = {static_cast<GifByteType>(f.Palette[i] >> 16),
                    static_cast<GifByteType>(f.Palette[i] >> 8),
                    static_cast<GifByteType>(f.Palette[i])};
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
    if (!map) return fail(E_GIF_ERR_NOT_ENOUGH_MEM);
    const int put = EGifPutImageDesc(gif, 0, 0, f.Width, f.Height, false, map);
    GifFreeMapObject(map);
    if (put == GIF_ERROR) return fail(gif->Error);
    for (int y = 0; y < f.Height; ++y) {
      auto* line = const_cast<GifPixelType*>(
          f.Indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(f.Width));
      if (EGifPutLine(gif, line, f.Width) == GIF_ERROR) return fail(gif->Error);
    }
  }
  if (EGifCloseFile(gif, &code) == GIF_ERROR) {
    error = gifError(code);
    return false;
  }
  if (!writeWholeFile(path, std::span<const uint8_t>(bytes))) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace tarn::platform
