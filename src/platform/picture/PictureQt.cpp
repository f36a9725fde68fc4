// The picture layer over Qt's image reader, built as a module of its own
// that platform/Picture.cpp loads on first use (see there why). Qt hands
// 1-, 4- and 8-bit bitmaps out in its own formats, so the bit depth of a
// Windows bitmap is read from the file's header: a loading screen must be a
// true 256-colour bitmap, and a 16-colour one must not pass for it.
#include "platform/picture/PictureModule.h"

#include <QImage>
#include <QImageWriter>
#include <QString>
#include <array>
#include <fstream>

namespace tarn::platform {

namespace {

// The bit count of a Windows bitmap's header; 0 when path is not one.
int bitmapHeaderBitCount(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::array<unsigned char, 30> h{};
  if (!in.read(reinterpret_cast<char*>(h.data()), h.size())) return 0;
  if (h[0] != 'B' || h[1] != 'M') return 0;
  const uint32_t infoSize = h[14] | h[15] << 8 | h[16] << 16 | static_cast<uint32_t>(h[17]) << 24;
  // The old OS/2 header keeps 16-bit sizes, so its bit count comes earlier.
  const std::size_t at = infoSize == 12 ? 24 : 28;
  return h[at] | h[at + 1] << 8;
}

bool readImage(const std::string& path, QImage& image) {
  return image.load(QString::fromStdString(path)) && !image.isNull();
}

std::optional<Picture> qtLoadPicture(const std::string& path) {
  QImage image;
  if (!readImage(path, image)) return std::nullopt;
  Picture p;
  p.Width = image.width();
  p.Height = image.height();
  const int headerBits = bitmapHeaderBitCount(path);
  p.BitsPerPixel = headerBits > 0 ? headerBits : image.depth();
  const std::size_t w = static_cast<std::size_t>(p.Width);
  if (image.format() == QImage::Format_Indexed8) {
    p.Indexed = true;
    p.Pixels.resize(w * static_cast<std::size_t>(p.Height));
    for (int y = 0; y < p.Height; ++y) {
      const uchar* row = image.constScanLine(y);
      std::copy(row, row + w, p.Pixels.begin() + static_cast<std::ptrdiff_t>(w * y));
    }
    const QList<QRgb> table = image.colorTable();
    p.Palette.reserve(static_cast<std::size_t>(table.size()));
    for (QRgb c : table)
      p.Palette.push_back({static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)),
                           static_cast<uint8_t>(qBlue(c))});
    return p;
  }
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  p.Pixels.resize(w * 3 * static_cast<std::size_t>(p.Height));
  for (int y = 0; y < p.Height; ++y) {
    const uchar* row = rgb.constScanLine(y);
    std::copy(row, row + w * 3, p.Pixels.begin() + static_cast<std::ptrdiff_t>(w * 3 * y));
  }
  return p;
}

bool qtPictureSize(const std::string& path, int& Width, int& Height) {
  Width = Height = 0;
  QImage image;
  if (!readImage(path, image)) return false;
  Width = image.width();
  Height = image.height();
  return true;
}

bool qtSavePicture(const std::string& path, int Width, int Height, std::span<const uint32_t> Pixels,
                   std::string& error) {
  if (Width <= 0 || Height <= 0 ||
      Pixels.size() != static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height)) {
    error = "the picture's pixels do not fill its size";
    return false;
  }
  // Qt's opaque format wants the top byte set; ours leaves it 0.
  QImage image(Width, Height, QImage::Format_RGB32);
  const std::size_t w = static_cast<std::size_t>(Width);
  for (int y = 0; y < Height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
    const uint32_t* from = Pixels.data() + w * static_cast<std::size_t>(y);
    for (std::size_t x = 0; x < w; ++x) row[x] = from[x] | 0xFF000000u;
  }
  QImageWriter writer(QString::fromStdString(path));
  if (!writer.write(image)) {
    error = writer.errorString().toStdString();
    return false;
  }
  return true;
}

constexpr PictureModule kQtPictures{kPictureModuleVersion, qtLoadPicture, qtPictureSize,
                                    qtSavePicture};

}  // namespace

}  // namespace tarn::platform

extern "C" __attribute__((visibility("default"))) const tarn::platform::PictureModule*
tarnPictureModule() {
  return &tarn::platform::kQtPictures;
}
