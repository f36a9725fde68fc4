#pragma once
// File streams with an in-memory cache, so that many one-byte reads or writes
// cost few system calls (the memory import reads a byte per memory cell; the
// export writes one). Errors are thrown as EStreamError whose text names the
// file. A write stream keeps its last bytes in the cache: Close() writes them
// and throws when that fails. The destructor still writes them for a stream
// nobody closed, but can report nothing, so callers close explicitly.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarn {

class EStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// The last error after a read at the end of the file.
inline constexpr uint32_t kErrorHandleEof = 38;
inline constexpr int kDefaultCacheSize = 16384;

class TBaseCachedFileStream {
 public:
  virtual ~TBaseCachedFileStream();
  TBaseCachedFileStream(const TBaseCachedFileStream&) = delete;
  TBaseCachedFileStream& operator=(const TBaseCachedFileStream&) = delete;

  virtual int64_t Read(void* Buffer, int64_t Count);
  virtual int64_t Write(const void* Buffer, int64_t Count);
  // Moves the stream position only; nothing is checked or moved on disk.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin);
  virtual int64_t GetFileSize();
  // Truncates or extends the file to Size and puts the position there.
  virtual void SetSize(int64_t Size);
  // Writes what is cached and closes the file; throws on a failure. A closed
  // stream can no longer be read or written.
  virtual void Close();

  int CacheSize() const { return FCacheSize; }
  int64_t Position() const { return FPosition; }
  uint32_t LastError() const { return FLastError; }
  const std::string& FileName() const { return FFileName; }

 protected:
  TBaseCachedFileStream(std::string FileName, int CacheSize);
  // Takes Handle (not owning it), or opens the file with Open (owning it).
  template <class OpenFn>
  void attach(int Handle, OpenFn Open) {
    if (Handle > 0) {
      FHandle = Handle;
    } else {
      FHandle = Open();
      FOwnsHandle = true;
    }
  }
  [[noreturn]] void raise(const std::string& Format, int Error) const;
  int64_t fileRead(void* Buffer, int64_t Count, int64_t Offset);
  int64_t fileWrite(const void* Buffer, int64_t Count, int64_t Offset);
  void requireOpen() const;
  void closeHandle();

  int FHandle = -1;
  bool FOwnsHandle = false;
  std::vector<uint8_t> FCache;
  int FCacheSize = kDefaultCacheSize;
  int64_t FPosition = 0;
  int64_t FCacheStart = 0;
  int64_t FCacheEnd = 0;
  std::string FFileName;
  uint32_t FLastError = 0;
};

class TReadOnlyCachedFileStream : public TBaseCachedFileStream {
 public:
  // Opens an existing file for reading ("Cannot open %s."), or reads
  // through Handle when it is given (not closing it).
  explicit TReadOnlyCachedFileStream(const std::string& FileName, int CacheSize = 0,
                                     int Handle = 0);

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t GetFileSize() override { return FViewLength; }
  void SetSize(int64_t Size) override;
  // The window of the file the stream shows; reads are relative to its
  // start. Throws "Invalid view window" when it lies outside the file.
  void SetViewWindow(int64_t ViewStart, int64_t ViewLength);
  void DisableStreamReadCache() { ++FDisableStreamReadCacheRefCount; }
  void EnableStreamReadCache() { --FDisableStreamReadCacheRefCount; }
  void emptyCache() { FCacheStart = FCacheEnd = 0; }
  void setPosition(int64_t Position) { FPosition = Position; }

  bool UseAlignedCache = false;

 private:
  int64_t systemFileSize();

  int64_t FViewStart = 0;
  int64_t FViewLength = 0;
  int FDisableStreamReadCacheRefCount = 0;
};

class TWriteCachedFileStream : public TBaseCachedFileStream {
 public:
  // Creates the file anew (an existing one is truncated; "Cannot create %s.").
  explicit TWriteCachedFileStream(const std::string& FileName, int CacheSize = 0,
                                  int ReadStreamCacheSize = 0,
                                  bool ReadStreamUseAlignedCache = false);
  ~TWriteCachedFileStream() override;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t GetFileSize() override { return FFileSize; }
  void SetSize(int64_t Size) override;
  void Close() override;
  void DisableStreamReadCache();
  void EnableStreamReadCache();
  // Writes the cached bytes ("FileWrite failed for %s." when they do not all go).
  void Flush();

 private:
  void ensureReadStream();

  int64_t FFileSize = 0;
  std::unique_ptr<TReadOnlyCachedFileStream> FReadStream;
  int FReadStreamCacheSize;
  bool FReadStreamUseAlignedCache;
};

}  // namespace tarn
