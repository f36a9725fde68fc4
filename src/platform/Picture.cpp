// The picture calls, passed on to the picture module. Reading and writing
// pictures takes Qt's image classes, and loading Qt's libraries (some forty
// of them, with their relocations) cost a headless assembly more than the
// assembly of an empty source itself. So Qt is not linked into the
// programs: the module over it is loaded the first time a picture is read
// or written, from beside the running program (where the build puts it) or
// else from where the build made it. Without the module no picture reads
// and writing one fails with the loader's reason.
#include "platform/Picture.h"

#include <dlfcn.h>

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
  using Entry = const PictureModule* (*)();
  auto entry = reinterpret_cast<Entry>(dlsym(handle, kPictureModuleEntry));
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
  return calls ? calls->Load(path) : std::nullopt;
}

bool pictureSize(const std::string& path, int& Width, int& Height) {
  const PictureModule* calls = module().Calls;
  if (calls) return calls->Size(path, Width, Height);
  Width = Height = 0;
  return false;
}

bool savePicture(const std::string& path, int Width, int Height, std::span<const uint32_t> Pixels,
                 std::string& error) {
  const PictureModule* calls = module().Calls;
  if (calls) return calls->Save(path, Width, Height, Pixels, error);
  error = "pictures cannot be written: " + module().Failure;
  return false;
}

}  // namespace tarn::platform
