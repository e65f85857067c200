/*
 * Wraps stdio streams and POSIX descriptor calls in small functions that report failure through
 * their return value. Streams from IoOpen, IoMakeTemp and IoCreateExclusive are unbuffered, so the
 * positioned transfers can go straight to the descriptor without missing bytes held by stdio. Many
 * operations first pass through Injected, which counts them in the process-wide, unlocked g_plans;
 * the testing functions at the end set and clear the failures it injects. For a rename to last
 * together with the new contents, IoSyncFile must come before IoRename and IoSyncDirOf after it.
 */
#include "engine/stream/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/testing.h"

namespace cdf {
namespace {

using testing::IoOp;

// The IoOp value indexes g_plans with no range check, so an added kind of call needs this raised
// with it.
constexpr int kOps = 8;
constexpr mode_t kPrivateFileMode = 0600;

// Per kind of call: calls made, and the window [failFrom, failFrom + failTimes) of
// call numbers that fail.
struct IoPlan {
  long calls = 0;
  long failFrom = 0;
  long failTimes = 0;
};
IoPlan g_plans[kOps];

// Counts one call of op; true when the seam makes it fail.
bool Injected(IoOp op) {
  IoPlan &plan = g_plans[static_cast<int>(op)];
  // The number is taken before the test, so calls made to fail count too. With failFrom 5 and
  // failTimes 2, calls 5 and 6 fail and call 7 goes through.
  long n = ++plan.calls;
  return plan.failTimes > 0 && n >= plan.failFrom && n < plan.failFrom + plan.failTimes;
}

}  // namespace

std::FILE *IoOpen(const char *path, const char *mode) {
  std::FILE *stream = std::fopen(path, mode);
  if (stream != nullptr) std::setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
}

std::FILE *IoOpenText(const char *path) { return std::fopen(path, "r"); }

std::int64_t IoFileSize(std::FILE *stream) {
  struct stat st;
  // Sees only what has reached the descriptor; bytes still in a stdio buffer are not in the size.
  if (fstat(fileno(stream), &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

bool IoSeek(std::FILE *stream, std::int64_t offset) {
  if (Injected(IoOp::kSeek)) return false;
  return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool IoRead(std::FILE *stream, void *buffer, std::size_t bytes) {
  if (Injected(IoOp::kRead)) return false;
  // One item of the full size makes the result all or nothing. A request for 0 bytes returns false
  // here, whereas IoReadAt reports kDone for it.
  return std::fread(buffer, bytes, 1, stream) == 1;
}

bool IoWrite(std::FILE *stream, const void *buffer, std::size_t bytes) {
  if (Injected(IoOp::kWrite)) return false;
  return std::fwrite(buffer, bytes, 1, stream) == 1;
}

IoAt IoReadAt(std::FILE *stream, std::int64_t offset, void *buffer, std::size_t bytes) {
  if (Injected(IoOp::kSeek)) return IoAt::kSeekFailed;
  // Tested between the two counts, so a negative offset is counted as a seek but not as a read,
  // just as a failed IoSeek would stop the IoRead after it.
  if (offset < 0) return IoAt::kSeekFailed;
  if (Injected(IoOp::kRead)) return IoAt::kMoveFailed;
  const int fd = fileno(stream);
  auto *at = static_cast<char *>(buffer);
  while (bytes > 0) {
    const ssize_t got = pread(fd, at, bytes, static_cast<off_t>(offset));
    // A signal arrived before anything moved; offset and bytes are unchanged, so the same request
    // is repeated.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return IoAt::kMoveFailed;  // an error, or the end of the file first
    at += got;
    offset += got;
    bytes -= static_cast<std::size_t>(got);
  }
  return IoAt::kDone;
}

IoAt IoReadAtInTwo(std::FILE *stream, std::int64_t offset, void *first, std::size_t firstBytes,
                   void *second, std::size_t secondBytes) {
  if (Injected(IoOp::kSeek)) return IoAt::kSeekFailed;
  if (offset < 0) return IoAt::kSeekFailed;
  if (Injected(IoOp::kRead)) return IoAt::kMoveFailed;
  const int fd = fileno(stream);
  iovec pieces[2] = {{first, firstBytes}, {second, secondBytes}};
  iovec *at = pieces;
  int left = 2;
  while (left > 0) {
    // Skips a piece that is empty from the start. If both are, preadv is never called; its 0 would
    // be taken for the end of the file.
    if (at->iov_len == 0) {
      ++at;
      --left;
      continue;
    }
    const ssize_t got = preadv(fd, at, left, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return IoAt::kMoveFailed;  // an error, or the end of the file first
    offset += got;
    auto moved = static_cast<std::size_t>(got);
    // Steps past the pieces this call filled and leaves in moved what went into the next. With
    // pieces of 100 and 50 bytes and got 120, the first is done, moved is 20, and the second
    // resumes 20 bytes in with 30 to go.
    while (left > 0 && moved >= at->iov_len) {
      moved -= at->iov_len;
      ++at;
      --left;
    }
    if (left > 0) {
      at->iov_base = static_cast<char *>(at->iov_base) + moved;
      at->iov_len -= moved;
    }
  }
  return IoAt::kDone;
}

IoAt IoWriteAt(std::FILE *stream, std::int64_t offset, const void *buffer, std::size_t bytes) {
  if (Injected(IoOp::kSeek)) return IoAt::kSeekFailed;
  if (offset < 0) return IoAt::kSeekFailed;
  if (Injected(IoOp::kWrite)) return IoAt::kMoveFailed;
  const int fd = fileno(stream);
  const auto *at = static_cast<const char *>(buffer);
  while (bytes > 0) {
    const ssize_t put = pwrite(fd, at, bytes, static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    // Zero counts as failure too, since repeating a write that makes no progress could loop
    // forever.
    if (put <= 0) return IoAt::kMoveFailed;
    at += put;
    offset += put;
    bytes -= static_cast<std::size_t>(put);
  }
  return IoAt::kDone;
}

bool IoFlush(std::FILE *stream) {
  if (Injected(IoOp::kFlush)) return false;
  return std::fflush(stream) == 0;
}

bool IoExtend(std::FILE *stream, std::int64_t length) {
  if (Injected(IoOp::kWrite)) return false;
  // Buffered bytes must reach the file first, or the size below would come out too small.
  if (std::fflush(stream) != 0) return false;
  std::int64_t size = IoFileSize(stream);
  if (size < 0) return false;
  // Keeps this from ever shrinking a file: ftruncate to 60 would cut one of 100 bytes.
  if (size >= length) return true;
  return ftruncate(fileno(stream), static_cast<off_t>(length)) == 0;
}

bool IoClose(std::FILE *stream) { return std::fclose(stream) == 0; }

bool IoRemove(const char *path) { return unlink(path) == 0; }

bool IoRemovePath(const char *path) { return std::remove(path) == 0; }

bool IoIsRegularFile(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool IoRename(const char *from, const char *to) {
  if (Injected(IoOp::kRename)) return false;
  return rename(from, to) == 0;
}

bool IoSyncFile(std::FILE *stream) {
  if (Injected(IoOp::kSync)) return false;
  // fsync covers only what the kernel already has, so stdio's bytes are pushed down first.
  return std::fflush(stream) == 0 && fsync(fileno(stream)) == 0;
}

bool IoSyncDirOf(const char *path) {
  if (Injected(IoOp::kSync)) return false;
  std::string dir = path;
  const std::size_t slash = dir.find_last_of('/');
  // "a/b.cdf" gives "a", "/b.cdf" gives "/" because the part before the slash is empty, and
  // "b.cdf" gives the current directory.
  dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

// An unbuffered "w+" stream on a descriptor just created for path; on failure the
// descriptor is closed and the file removed again.
std::FILE *StreamOnNewFile(int fd, const char *path) {
  std::FILE *stream = fdopen(fd, "w+");
  if (stream == nullptr) {
    close(fd);
    unlink(path);
    return nullptr;
  }
  std::setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
}

std::FILE *IoMakeTemp(char *pathTemplate) {
  int fd = mkstemp(pathTemplate);  // creates with mode 0600
  return fd < 0 ? nullptr : StreamOnNewFile(fd, pathTemplate);
}

std::FILE *IoCreateExclusive(const char *path, bool *nameTaken) {
  *nameTaken = false;
  int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateFileMode);
  // errno is read before another call can change it. CreateScratchFile tries a further name only
  // when this one was taken.
  if (fd < 0) {
    *nameTaken = (errno == EEXIST);
    return nullptr;
  }
  return StreamOnNewFile(fd, path);
}

bool IoResolvePath(const char *path, std::string *resolved) {
  char *real = realpath(path, nullptr);
  if (real == nullptr) return false;
  bool ok = true;
  // The copy may throw when memory is short; catching it here lets the buffer realpath allocated
  // still be freed.
  try {
    *resolved = real;
  } catch (...) {
    ok = false;
  }
  std::free(real);
  return ok;
}

namespace {

void TakeFacts(const struct stat &st, IoFileFacts *facts) {
  facts->device = static_cast<std::uint64_t>(st.st_dev);
  facts->inode = static_cast<std::uint64_t>(st.st_ino);
  facts->links = static_cast<std::uint64_t>(st.st_nlink);
  facts->owner = static_cast<std::uint32_t>(st.st_uid);
  facts->group = static_cast<std::uint32_t>(st.st_gid);
  // Drops the file type but keeps the set-id and sticky bits; IoMayReplaceEntry tests the sticky
  // bit of a directory's facts.
  facts->mode = static_cast<std::uint32_t>(st.st_mode & 07777);
}

}  // namespace

bool IoFactsOfPath(const char *path, IoFileFacts *facts) {
  struct stat st;
  if (stat(path, &st) != 0) return false;
  TakeFacts(st, facts);
  return true;
}

bool IoFactsOfStream(std::FILE *stream, IoFileFacts *facts) {
  struct stat st;
  if (stream == nullptr || fstat(fileno(stream), &st) != 0) return false;
  TakeFacts(st, facts);
  return true;
}

std::FILE *IoMakeReplacement(char *pathTemplate) {
  if (Injected(IoOp::kCreate)) return nullptr;
  return IoMakeTemp(pathTemplate);
}

bool IoGiveOwnerAndMode(std::FILE *stream, const IoFileFacts &facts) {
  if (Injected(IoOp::kOwn)) return false;
  IoFileFacts now;
  if (!IoFactsOfStream(stream, &now)) return false;
  const int fd = fileno(stream);
  // The owner first: a change of owner may clear the set-id bits the mode then sets.
  if ((now.owner != facts.owner || now.group != facts.group) &&
      fchown(fd, static_cast<uid_t>(facts.owner), static_cast<gid_t>(facts.group)) != 0)
    return false;
  // When this fails, an owner or group already changed above is not put back.
  return fchmod(fd, static_cast<mode_t>(facts.mode)) == 0;
}

bool IoMayReplaceEntry(const IoFileFacts &dir, const IoFileFacts &file) {
  // Without the sticky bit ownership does not matter; true says nothing of whether dir is
  // writable. With mode 01777, dir owned by 0 and file by 1000, user 1001 gets false.
  if ((dir.mode & S_ISVTX) == 0) return true;
  const auto user = static_cast<std::uint32_t>(geteuid());
  return user == 0 || user == file.owner || user == dir.owner;
}

bool IoTruncate(std::FILE *stream) {
  if (Injected(IoOp::kWrite)) return false;
  // Flushing first keeps buffered bytes from landing in the file after it was cut.
  return std::fflush(stream) == 0 && ftruncate(fileno(stream), 0) == 0;
}

bool IoDirWritable(const char *dir) {
  return access(dir != nullptr && dir[0] != '\0' ? dir : ".", W_OK) == 0;
}

IoHead IoReadHead(const char *path, void *buffer, std::size_t bytes) {
  std::FILE *f = std::fopen(path, "rb");
  if (f == nullptr) return IoHead::kOpenFailed;
  // Stands unless a later step replaces it, so a failed seek or ftell reports kOpenFailed. A
  // 3-byte file asked for 8 gives kReadFailed, with buffer partly filled.
  IoHead result = IoHead::kOpenFailed;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long size = std::ftell(f);
    if (size == 0)
      result = IoHead::kEmpty;
    else if (size > 0 && std::fseek(f, 0, SEEK_SET) == 0)
      result = std::fread(buffer, 1, bytes, f) == bytes ? IoHead::kRead : IoHead::kReadFailed;
  }
  std::fclose(f);
  return result;
}

std::int32_t IoProcessId() { return static_cast<std::int32_t>(getpid()); }

std::int64_t IoPhysicalMemory() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  // sysconf gives -1 for a value it cannot tell; the 0 returned makes the page budget fall back to
  // its minimum.
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::int64_t>(pages) * pageSize;
}

void testing::FailIoNth(IoOp op, long nth, long times) {
  IoPlan &plan = g_plans[static_cast<int>(op)];
  // Counts from now, not from the start: after 7 calls, nth 2 and times 3 make calls 9, 10 and 11
  // fail. An nth below 1 means the next call, and times of 0 or less fails none.
  plan.failFrom = plan.calls + (nth < 1 ? 1 : nth);
  plan.failTimes = times < 0 ? 0 : times;
}

void testing::ClearIoFailures() {
  // Resets the call counts along with the failure windows, so IoCallCount starts again from 0.
  for (IoPlan &plan : g_plans) plan = IoPlan{};
}

long testing::IoCallCount(IoOp op) { return g_plans[static_cast<int>(op)].calls; }

}  // namespace cdf
