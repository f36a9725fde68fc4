/*
 * Puts a byte cache in front of file reads and writes. The base class holds the handle, the
 * position and whole transfers at explicit offsets; the read-only stream refills its cache on a
 * miss, and the write stream gathers neighbouring writes until it has to flush. To read back what
 * it wrote, the write stream creates a read-only stream on its own handle. The two caches are kept
 * in step by flushing before reads and emptying the reader's cache after writes.
 */
#include "ide/CachedFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tarn {

namespace {

std::string format(const std::string& Format, const std::string& Name) {
  std::string s = Format;
  // Only the first "%s" is replaced, and a percent sign in the file name has no effect.
  const auto at = s.find("%s");
  if (at != std::string::npos) s.replace(at, 2, Name);
  return s;
}

// Count bytes at Offset moved by Part(Done), a pread or pwrite of what is
// left from Done on, retried when a signal interrupts it: the bytes moved
// (fewer at the end of the file), or -1 with Error set. A position outside
// the range a file offset can hold fails like a system call would, instead
// of wrapping.
template <typename PartFn>
int64_t wholeTransfer(int64_t Count, int64_t Offset, uint32_t& Error, PartFn Part) {
  if (Offset < 0) {
    Error = EINVAL;
    return -1;
  }
  int64_t done = 0;
  while (done < Count) {
    const ssize_t n = Part(done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Error = static_cast<uint32_t>(errno);
      return -1;
    }
    // Zero bytes moved means the end of the file for a read; the count so far is returned and is
    // not an error.
    if (n == 0) break;
    done += n;
  }
  Error = 0;
  return done;
}

}  // namespace

TBaseCachedFileStream::TBaseCachedFileStream(std::string FileName, int CacheSize)
    : FCacheSize(CacheSize < 1 ? kDefaultCacheSize : CacheSize), FFileName(std::move(FileName)) {
  FCache.resize(static_cast<std::size_t>(FCacheSize));
}

TBaseCachedFileStream::~TBaseCachedFileStream() {
  if (FOwnsHandle && FHandle >= 0) ::close(FHandle);
}

void TBaseCachedFileStream::raise(const std::string& Format, int Error) const {
  std::string text = format(Format, FFileName);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // A missing file gives, for example, "Cannot open a.bin.  No such file or directory".
  if (Error != 0) text += "  " + std::string(std::strerror(Error));
  throw EStreamError(text);
}

void TBaseCachedFileStream::requireOpen() const {
  if (FHandle < 0) throw EStreamError(format("%s is closed.", FFileName));
}

void TBaseCachedFileStream::closeHandle() {
  const int handle = FHandle;
  const bool owned = FOwnsHandle;
  // The handle is forgotten before the close, so if raise() throws, the stream already counts as
  // closed and the destructor won't close the same number again.
  FHandle = -1;
  FOwnsHandle = false;
  if (owned && ::close(handle) != 0) raise("Cannot close %s.", errno);
}

int64_t TBaseCachedFileStream::Read(void*, int64_t) {
  throw EStreamError("Cannot read from this stream");
}

int64_t TBaseCachedFileStream::Write(const void*, int64_t) {
  throw EStreamError("Cannot write to this stream");
}

// The new position is not checked here, and the caches stay as they are; the next Read or Write
// compares the position with its cache window.
int64_t TBaseCachedFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case TSeekOrigin::soBeginning:
      FPosition = Offset;
      break;
    case TSeekOrigin::soCurrent:
      FPosition += Offset;
      break;
    case TSeekOrigin::soEnd:
      FPosition = GetFileSize() + Offset;
      break;
  }
  return FPosition;
}

int64_t TBaseCachedFileStream::GetFileSize() {
  requireOpen();
  struct stat st {};
  if (::fstat(FHandle, &st) != 0) raise("GetFileSizeEx failed for %s.", errno);
  return st.st_size;
}

void TBaseCachedFileStream::SetSize(int64_t Size) {
  requireOpen();
  if (::ftruncate(FHandle, Size) != 0) raise("SetEndOfFile for %s.", errno);
  FPosition = Size;
}

void TBaseCachedFileStream::Close() {
  closeHandle();
}

int64_t TBaseCachedFileStream::fileRead(void* Buffer, int64_t Count, int64_t Offset) {
  requireOpen();
  return wholeTransfer(Count, Offset, FLastError, [&](int64_t Done) {
    // pread leaves the descriptor's own offset alone, so a writer and its reader can share one
    // handle.
    return ::pread(FHandle, static_cast<uint8_t*>(Buffer) + Done,
                   static_cast<std::size_t>(Count - Done), Offset + Done);
  });
}

int64_t TBaseCachedFileStream::fileWrite(const void* Buffer, int64_t Count, int64_t Offset) {
  requireOpen();
  return wholeTransfer(Count, Offset, FLastError, [&](int64_t Done) {
    return ::pwrite(FHandle, static_cast<const uint8_t*>(Buffer) + Done,
                    static_cast<std::size_t>(Count - Done), Offset + Done);
  });
}

// Read-only stream ---------------------------------------------------------------

TReadOnlyCachedFileStream::TReadOnlyCachedFileStream(const std::string& FileName, int CacheSize,
                                                     int Handle)
    : TBaseCachedFileStream(FileName, CacheSize) {
  attach(Handle, [&] {
    const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) raise("Cannot open %s.", errno);
    return fd;
  });
  SetViewWindow(0, systemFileSize());
}

int64_t TReadOnlyCachedFileStream::systemFileSize() {
  return TBaseCachedFileStream::GetFileSize();
}

void TReadOnlyCachedFileStream::SetViewWindow(int64_t ViewStart, int64_t ViewLength) {
  if (ViewStart < 0 || ViewLength < 0 || ViewStart + ViewLength > systemFileSize())
    throw EStreamError("Invalid view window");
  FViewStart = ViewStart;
  FViewLength = ViewLength;
  // Position and cache bounds are relative to the view, so bytes cached for the old view would be
  // wrong in the new one. In a view starting at 100, position 20 is file offset 120.
  FPosition = FCacheStart = FCacheEnd = 0;
}

void TReadOnlyCachedFileStream::SetSize(int64_t) {
  throw EStreamError("Cannot write to this stream");
}

int64_t TReadOnlyCachedFileStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  // With caching disabled the read goes straight to the file. A failure counts as 0 bytes, and the
  // reason is in FLastError.
  if (FDisableStreamReadCacheRefCount > 0) {
    const int64_t n = fileRead(Buffer, Count, FViewStart + FPosition);
    const int64_t got = n < 0 ? 0 : n;
    FPosition += got;
    return got;
  }
  auto* out = static_cast<uint8_t*>(Buffer);
  int64_t delivered = 0;
  while (delivered < Count) {
    if (FPosition < FCacheStart || FPosition >= FCacheEnd) {
      // With aligned blocks of 4096, position 5000 loads from 4096 on, so a small step back is
      // still a hit.
      FCacheStart = UseAlignedCache ? FPosition - FPosition % FCacheSize : FPosition;
      const int64_t n = fileRead(FCache.data(), FCacheSize, FViewStart + FCacheStart);
      if (n < 0) {
        // An empty window keeps the half-filled buffer from being taken for valid data. The bytes
        // delivered before the error are still returned.
        FCacheEnd = FCacheStart;
        break;
      }
      FCacheEnd = FCacheStart + n;
      // An aligned block can hold bytes and still end before the position: in a file of 4500
      // bytes, position 5000 loads 4096 to 4499 and is at the end.
      if (n == 0 || FPosition >= FCacheEnd) {
        FLastError = kErrorHandleEof;
        break;
      }
    }
    const int64_t take = std::min(Count - delivered, FCacheEnd - FPosition);
    std::memcpy(out + delivered, FCache.data() + (FPosition - FCacheStart),
                static_cast<std::size_t>(take));
    delivered += take;
    FPosition += take;
  }
  return delivered;
}

// Write stream -----------------------------------------------------------------------

TWriteCachedFileStream::TWriteCachedFileStream(const std::string& FileName, int CacheSize,
                                               int ReadStreamCacheSize,
                                               bool ReadStreamUseAlignedCache)
    : TBaseCachedFileStream(FileName, CacheSize),
      FReadStreamCacheSize(ReadStreamCacheSize),
      FReadStreamUseAlignedCache(ReadStreamUseAlignedCache) {
  attach(0, [&] {
    // Opened for reading as well, because the reader made by ensureReadStream uses this handle.
    const int fd = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) raise("Cannot create %s.", errno);
    return fd;
  });
}

TWriteCachedFileStream::~TWriteCachedFileStream() {
  if (FHandle < 0) return;
  try {
    Flush();
  } catch (const EStreamError&) {
    // Nobody closed the stream to hear of it; Close() is the place to learn.
  }
  // The reader goes first, while the handle it shares is still open.
  FReadStream.reset();
}

void TWriteCachedFileStream::Flush() {
  const int64_t n = FCacheEnd - FCacheStart;
  if (n > 0) {
    requireOpen();
    const int64_t written = fileWrite(FCache.data(), n, FCacheStart);
    if (written != n) {
      // The bytes stay cached; the caller learns of the loss here.
      raise("FileWrite failed for %s.", written < 0 ? static_cast<int>(FLastError) : ENOSPC);
    }
    // The reader may hold the old content of the range just written.
    if (FReadStream) FReadStream->emptyCache();
  }
  // Even with nothing to write, the empty window moves to the current position, where the next
  // Write starts filling.
  FCacheStart = FCacheEnd = FPosition;
}

int64_t TWriteCachedFileStream::Write(const void* Buffer, int64_t Count) {
  requireOpen();
  const auto* in = static_cast<const uint8_t*>(Buffer);
  int64_t remaining = Count;
  while (remaining > 0) {
    // The cache holds one unbroken range. A position inside it overwrites, one at its end appends;
    // elsewhere a gap of stale bytes would be written, so it is flushed first. Writing 10,000
    // bytes at 0 with a cache of 4096 flushes twice and leaves 1808 cached.
    if (FPosition < FCacheStart || FPosition > FCacheEnd || FPosition == FCacheStart + FCacheSize)
      Flush();
    const int64_t offset = FPosition - FCacheStart;
    const int64_t take = std::min(remaining, FCacheSize - offset);
    std::memcpy(FCache.data() + offset, in, static_cast<std::size_t>(take));
    in += take;
    remaining -= take;
    FPosition += take;
    FCacheEnd = std::max(FCacheEnd, FPosition);
  }
  // The size includes bytes that are still cached, so it can be ahead of the file on disk.
  FFileSize = std::max(FFileSize, FPosition);
  return Count;
}

void TWriteCachedFileStream::ensureReadStream() {
  if (!FReadStream) {
    FReadStream =
        std::make_unique<TReadOnlyCachedFileStream>(FFileName, FReadStreamCacheSize, FHandle);
    FReadStream->UseAlignedCache = FReadStreamUseAlignedCache;
  }
}

int64_t TWriteCachedFileStream::Read(void* Buffer, int64_t Count) {
  // The reader sees only what is in the file, so cached bytes have to go out first.
  Flush();
  ensureReadStream();
  // SetViewWindow also resets the reader's position, so the position must be set after it.
  if (FReadStream->GetFileSize() != FFileSize) FReadStream->SetViewWindow(0, FFileSize);
  FReadStream->setPosition(FPosition);
  const int64_t n = FReadStream->Read(Buffer, Count);
  FPosition += n;
  FLastError = FReadStream->LastError();
  return n;
}

void TWriteCachedFileStream::SetSize(int64_t Size) {
  // Flushing later would write the cached bytes after the cut and could lengthen the file again.
  Flush();
  TBaseCachedFileStream::SetSize(Size);
  FFileSize = Size;
  FCacheStart = FCacheEnd = FPosition;
  if (FReadStream) FReadStream->emptyCache();
}

void TWriteCachedFileStream::Close() {
  if (FHandle < 0) return;
  // If this throws, the handle is still open and the bytes still cached, so Close can be tried
  // again. A second Close after success does nothing.
  Flush();
  FReadStream.reset();
  closeHandle();
}

void TWriteCachedFileStream::DisableStreamReadCache() {
  // The reader is created just to carry the setting, so that it already applies to the first Read.
  ensureReadStream();
  FReadStream->DisableStreamReadCache();
}

void TWriteCachedFileStream::EnableStreamReadCache() {
  if (FReadStream) FReadStream->EnableStreamReadCache();
}

}  // namespace tarn
