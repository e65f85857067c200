// The atomic replace of a whole file.
#include "engine/codec/container_replace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "engine/stream/file_io.h"
#include "engine/stream/paged_file.h"

namespace cdf {
namespace {

// Permission bits a replacement gets when the old file cannot be asked.
constexpr mode_t kFallbackMode = 0644;
// Suffix of the replacement's name while it is being written (mkstemp's template).
constexpr char kPendingSuffix[] = ".XXXXXX";

bool SameFile(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Opens the new file, made exclusively under a fresh name beside path, as a paged
// file of the family; null when any step fails (nothing is left behind).
PagedFile *CreateBeside(const ReplaceRequest &request, std::string *pending) {
  struct stat old;
  const mode_t mode = stat(request.path.c_str(), &old) == 0 ? (old.st_mode & 07777) : kFallbackMode;
  std::string name = request.path + kPendingSuffix;
  std::FILE *made = IoMakeTemp(name.data());
  if (made == nullptr) return nullptr;
  struct stat created;
  const bool ready = fchmod(fileno(made), mode) == 0 && fstat(fileno(made), &created) == 0;
  IoClose(made);
  if (!ready) {
    IoRemove(name.c_str());
    return nullptr;
  }
  // Reopened by name as a paged file; the name must still lead to the file just made.
  PagedFile *file = request.legacyFamily ? V_open(name.c_str(), "r+") : V_open64(name.c_str(), "r+");
  struct stat opened;
  if (file == nullptr || fstat(fileno(file->stream), &opened) != 0 || !SameFile(opened, created)) {
    if (file != nullptr) request.legacyFamily ? V_close(file, nullptr, nullptr) : V_close64(file, nullptr, nullptr);
    IoRemove(name.c_str());
    return nullptr;
  }
  *pending = name;
  return file;
}

}  // namespace

CDFstatus ReplaceFile(const ReplaceRequest &request, const FileFiller &fill, const FileFiller &seal,
                      PagedFile **replacement) {
  *replacement = nullptr;
  std::string pending;
  PagedFile *file = CreateBeside(request, &pending);
  if (file == nullptr) return request.createFailure;
  auto discard = [&](CDFstatus failure) {
    V_delete64(file, nullptr);  // removes the pending name
    return failure;
  };
  if (CDFstatus s = fill(file); s != CDF_OK) return discard(s);
  const int flushed = request.legacyFamily ? V_flush(file) : V_flush64(file);
  if (flushed != 0) return discard(request.writeFailure);
  if (seal) {
    if (CDFstatus s = seal(file); s != CDF_OK) return discard(s);
  }
  if (!IoSyncFile(file->stream)) return discard(request.writeFailure);
  if (!IoRename(pending.c_str(), request.path.c_str())) return discard(request.renameFailure);
  file->path = request.path;
  *replacement = file;
  // The new file holds the name now. Syncing the directory makes the rename last; it
  // is done as well as the file system allows (some refuse to sync a directory): a
  // crash before it lands can only bring back the old file, complete as it was.
  IoSyncDirOf(request.path.c_str());
  return CDF_OK;
}

}  // namespace cdf
