// The picture calls, passed on to the picture module. Reading and writing
// pictures takes Qt's image classes, and loading Qt's libraries (some forty
// of them, with their relocations) cost a headless assembly more than the
// assembly of an empty source itself. So Qt is not linked into the
// programs: the module over it is loaded the first time a picture is read
// or written, from beside the running program (where the build puts it) or
// else from where the build made it. Without the module no picture reads
// and writing one fails with the loader's reason. The module's table passes
// C types only (see PictureModule.h): tarn-batch carries a C++ library of
// its own beside the module's.
#include "platform/Picture.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/picture/PictureModule.h"

namespace tarn::platform {

namespace {

struct LoadedModule {
  const PictureModule* Calls = nullptr;
  std::string Failure;  // why Calls is null
};

// Opens the module at path; its calls, or the reason it is not usable
// appended to failure.
const PictureModule* openModule(const std::string& path, std::string& failure) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    failure += (failure.empty() ? "" : "; ") + std::string(why ? why : path);
    return nullptr;
  }
  auto entry = reinterpret_cast<PictureModuleEntry>(dlsym(handle, kPictureModuleEntry));
  const PictureModule* calls = entry ? entry() : nullptr;
  if (!calls || calls->Version != kPictureModuleVersion) {
    failure += (failure.empty() ? "" : "; ") + path + " is not this build's picture module";
    dlclose(handle);
    return nullptr;
  }
  return calls;  // stays loaded for the life of the process
}

LoadedModule loadModule() {
  LoadedModule m;
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const auto beside = self.parent_path() / kPictureModuleFile;
    if (std::filesystem::exists(beside, ec)) m.Calls = openModule(beside.string(), m.Failure);
  }
#ifdef TARN_PICTURE_MODULE
  if (!m.Calls) m.Calls = openModule(TARN_PICTURE_MODULE, m.Failure);
#endif
  if (!m.Calls && m.Failure.empty()) m.Failure = std::string(kPictureModuleFile) + " not found";
  return m;
}

const LoadedModule& module() {
  static const LoadedModule loaded = loadModule();
  return loaded;
}

}  // namespace

std::optional<Picture> loadPicture(const std::string& path) {
  const PictureModule* calls = module().Calls;
  PictureModuleData data{};
  if (!calls || !calls->Load(path.c_str(), &data)) return std::nullopt;
  // The blocks are the module's malloc's, released here with free.
  struct Release {
    PictureModuleData& d;
    ~Release() {
      std::free(d.Pixels);
      std::free(d.Palette);
    }
  } release{data};
  Picture p;
  p.Width = data.Width;
  p.Height = data.Height;
  p.BitsPerPixel = data.BitsPerPixel;
  p.Indexed = data.Indexed != 0;
  if (data.Pixels) p.Pixels.assign(data.Pixels, data.Pixels + data.PixelBytes);
  p.Palette.resize(data.PaletteEntries);
  for (size_t i = 0; i < data.PaletteEntries; ++i)
    p.Palette[i] = {data.Palette[3 * i], data.Palette[3 * i + 1], data.Palette[3 * i + 2]};
  return p;
}

bool pictureSize(const std::string& path, int& Width, int& Height) {
  const PictureModule* calls = module().Calls;
  if (calls) return calls->Size(path.c_str(), &Width, &Height) != 0;
  Width = Height = 0;
  return false;
}

bool savePicture(const std::string& path, int Width, int Height, std::span<const uint32_t> Pixels,
                 std::string& error) {
  const PictureModule* calls = module().Calls;
  if (!calls) {
    error = "pictures cannot be written: " + module().Failure;
    return false;
  }
  char reason[1024] = {};
  if (calls->Save(path.c_str(), Width, Height, Pixels.data(), Pixels.size(), reason, sizeof reason))
    return true;
  error = reason;
  return false;
}

}  // namespace tarn::platform
