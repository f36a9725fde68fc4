// The picture layer over Qt's image reader, built as a module of its own
// that platform/Picture.cpp loads on first use (see there why). Qt hands
// 1-, 4- and 8-bit bitmaps out in its own formats, so the bit depth of a
// Windows bitmap is read from the file's header: a loading screen must be a
// true 256-colour bitmap, and a 16-colour one must not pass for it.
#include "platform/picture/PictureModule.h"

#include <QImage>
#include <QImageWriter>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>

namespace tarn::platform {

namespace {

// The bit count of a Windows bitmap's header; 0 when path is not one.
int bitmapHeaderBitCount(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::array<unsigned char, 30> h{};
  if (!in.read(reinterpret_cast<char*>(h.data()), h.size())) return 0;
  if (h[0] != 'B' || h[1] != 'M') return 0;
  const uint32_t infoSize = h[14] | h[15] << 8 | h[16] << 16 | static_cast<uint32_t>(h[17]) << 24;
  // The old OS/2 header keeps 16-bit sizes, so its bit count comes earlier.
  const std::size_t at = infoSize == 12 ? 24 : 28;
  return h[at] | h[at + 1] << 8;
}

bool readImage(const char* path, QImage& image) {
  return image.load(QString::fromUtf8(path)) && !image.isNull();
}

// A block of n bytes from malloc, for the caller to free; null when n is 0.
uint8_t* takeBlock(size_t n) {
  if (n == 0) return nullptr;
  auto* block = static_cast<uint8_t*>(std::malloc(n));
  if (!block) throw std::bad_alloc();
  return block;
}

void copyReason(const std::string& reason, char* error, size_t errorSize) {
  if (!error || errorSize == 0) return;
  const size_t n = std::min(reason.size(), errorSize - 1);
  std::memcpy(error, reason.data(), n);
  error[n] = '\0';
}

bool readPicture(const char* path, PictureModuleData& p) {
  QImage image;
  if (!readImage(path, image)) return false;
  p.Width = image.width();
  p.Height = image.height();
  const int headerBits = bitmapHeaderBitCount(path);
  p.BitsPerPixel = headerBits > 0 ? headerBits : image.depth();
  const size_t w = static_cast<size_t>(p.Width);
  const size_t h = static_cast<size_t>(p.Height);
  if (image.format() == QImage::Format_Indexed8) {
    p.Indexed = 1;
    p.Pixels = takeBlock(w * h);
    p.PixelBytes = w * h;
    for (size_t y = 0; y < h; ++y) {
      const uchar* row = image.constScanLine(static_cast<int>(y));
      std::copy(row, row + w, p.Pixels + w * y);
    }
    const QList<QRgb> table = image.colorTable();
    p.PaletteEntries = static_cast<size_t>(table.size());
    p.Palette = takeBlock(3 * p.PaletteEntries);
    uint8_t* to = p.Palette;
    for (QRgb c : table) {
      *to++ = static_cast<uint8_t>(qRed(c));
      *to++ = static_cast<uint8_t>(qGreen(c));
      *to++ = static_cast<uint8_t>(qBlue(c));
    }
    return true;
  }
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  p.Pixels = takeBlock(w * 3 * h);
  p.PixelBytes = w * 3 * h;
  for (size_t y = 0; y < h; ++y) {
    const uchar* row = rgb.constScanLine(static_cast<int>(y));
    std::copy(row, row + w * 3, p.Pixels + w * 3 * y);
  }
  return true;
}

int qtLoadPicture(const char* path, PictureModuleData* picture) noexcept {
  PictureModuleData p{};
  bool read = false;
  try {
    read = readPicture(path, p);
  } catch (...) {
  }
  if (!read) {
    std::free(p.Pixels);
    std::free(p.Palette);
    p = PictureModuleData{};
  }
  *picture = p;
  return read ? 1 : 0;
}

int qtPictureSize(const char* path, int* Width, int* Height) noexcept {
  *Width = *Height = 0;
  try {
    QImage image;
    if (!readImage(path, image)) return 0;
    *Width = image.width();
    *Height = image.height();
    return 1;
  } catch (...) {
    return 0;
  }
}

bool savePicture(const char* path, int Width, int Height, const uint32_t* Pixels, size_t count,
                 std::string& error) {
  if (Width <= 0 || Height <= 0 ||
      count != static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height)) {
    error = "the picture's pixels do not fill its size";
    return false;
  }
  // Qt's opaque format wants the top byte set; ours leaves it 0.
  QImage image(Width, Height, QImage::Format_RGB32);
  const std::size_t w = static_cast<std::size_t>(Width);
  for (int y = 0; y < Height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
    const uint32_t* from = Pixels + w * static_cast<std::size_t>(y);
    for (std::size_t x = 0; x < w; ++x) row[x] = from[x] | 0xFF000000u;
  }
  QImageWriter writer(QString::fromUtf8(path));
  if (!writer.write(image)) {
    error = writer.errorString().toStdString();
    return false;
  }
  return true;
}

int qtSavePicture(const char* path, int Width, int Height, const uint32_t* Pixels, size_t count,
                  char* error, size_t errorSize) noexcept {
  try {
    std::string reason;
    if (savePicture(path, Width, Height, Pixels, count, reason)) return 1;
    copyReason(reason, error, errorSize);
  } catch (...) {
    copyReason("out of memory", error, errorSize);
  }
  return 0;
}

constexpr PictureModule kQtPictures{kPictureModuleVersion, qtLoadPicture, qtPictureSize,
                                    qtSavePicture};

}  // namespace

}  // namespace tarn::platform

extern "C" __attribute__((visibility("default"))) const tarn::platform::PictureModule*
tarnPictureModule() {
  return &tarn::platform::kQtPictures;
}
