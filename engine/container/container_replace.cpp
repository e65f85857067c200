// The rewrite of a whole file: atomically beside its target, or in place.
#include "engine/container/container_replace.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "engine/stream/file_io.h"
#include "engine/stream/paged_file.h"

namespace cdf {
namespace {

// Suffix of the replacement's name while it is being written (mkstemp's template).
constexpr char kPendingSuffix[] = ".XXXXXX";

// The directory part of an absolute path without links.
std::string DirectoryOf(const std::string &target) {
  const std::size_t slash = target.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
}

int Flush(PagedFile *file, bool legacy) { return legacy ? V_flush(file) : V_flush64(file); }

// Closes a stream, keeping its file.
void Close(PagedFile *file, bool legacy) { legacy ? V_close(file, nullptr, nullptr) : V_close64(file, nullptr, nullptr); }

// Closes a stream without writing what it holds.
void CloseUnwritten(PagedFile *file, bool legacy) {
  V_clear(file);
  Close(file, legacy);
}

// Lets fill and then seal (may be empty) write the file, writes it out and syncs it;
// the first failing step's status (fill's and seal's own as they give them).
CDFstatus WriteOut(const ReplaceRequest &request, PagedFile *file, bool inPlace, const FileFiller &fill,
                   const FileFiller &seal) {
  if (CDFstatus s = fill(file, inPlace); s != CDF_OK) return s;
  if (Flush(file, request.legacyFamily) != 0) return request.writeFailure;
  if (seal) {
    if (CDFstatus s = seal(file, inPlace); s != CDF_OK) return s;
  }
  return IoSyncFile(file->stream) ? CDF_OK : request.writeFailure;
}

// Makes a new file from *name (a template ending in "XXXXXX", which receives the name)
// and opens it as a paged file of the family, the name still leading to the file just
// made; null when a step fails (nothing is left behind).
PagedFile *MakeAndOpen(std::string *name, bool legacy) {
  std::FILE *made = IoMakeReplacement(name->data());
  if (made == nullptr) return nullptr;
  IoFileFacts created;
  const bool known = IoFactsOfStream(made, &created);
  IoClose(made);
  PagedFile *file = known ? (legacy ? V_open(name->c_str(), "r+") : V_open64(name->c_str(), "r+")) : nullptr;
  IoFileFacts opened;
  if (file == nullptr || !IoFactsOfStream(file->stream, &opened) || !opened.SameFile(created)) {
    if (file != nullptr) CloseUnwritten(file, legacy);
    IoRemove(name->c_str());
    return nullptr;
  }
  return file;
}

// Where a rewrite goes: the file the name leads to, what it is, and whether it must be
// written in place whatever happens (other hard links would keep the old content, or
// its directory lets no other file take its entry).
struct Plan {
  std::string target;
  IoFileFacts facts;
  bool inPlace = false;
};

CDFstatus PlanRewrite(const ReplaceRequest &request, Plan *plan) {
  if (!IoResolvePath(request.path.c_str(), &plan->target) || !IoFactsOfPath(plan->target.c_str(), &plan->facts))
    return request.createFailure;
  if (request.current == nullptr) return CDF_OK;
  // The name must still lead to the file the CDF has open: a rewrite never reaches
  // another file that took the name meanwhile.
  IoFileFacts open;
  if (!IoFactsOfStream(request.current->stream, &open) || !open.SameFile(plan->facts)) return request.createFailure;
  IoFileFacts dir;
  plan->inPlace = plan->facts.links > 1 || !IoFactsOfPath(DirectoryOf(plan->target).c_str(), &dir) ||
                  !IoMayReplaceEntry(dir, plan->facts);
  return CDF_OK;
}

// Opens the new file, made exclusively under a fresh name beside the target and given
// the target's owner, group and mode, as a paged file of the family; null when any
// step fails (nothing is left behind).
PagedFile *CreateBeside(const ReplaceRequest &request, const Plan &plan, std::string *pending) {
  std::string name = plan.target + kPendingSuffix;
  PagedFile *file = MakeAndOpen(&name, request.legacyFamily);
  if (file == nullptr) return nullptr;
  if (!IoGiveOwnerAndMode(file->stream, plan.facts)) {
    CloseUnwritten(file, request.legacyFamily);
    IoRemove(name.c_str());
    return nullptr;
  }
  *pending = name;
  return file;
}

// Bytes moved at a time when a staged image is copied into the file.
constexpr std::size_t kCopyChunk = std::size_t{1} << 20;

// The logical length of a stream in the family, or -1.
std::int64_t LengthOf(PagedFile *file, bool legacy) {
  if ((legacy ? V_seek(file, 0, 2) : V_seek64(file, 0, 2)) != 0) return -1;
  return legacy ? V_tell(file) : V_tell64(file);
}

// Copies every byte of from into to (emptied first), through the family.
bool CopyBytes(PagedFile *from, PagedFile *to, bool legacy) {
  const std::int64_t length = LengthOf(from, legacy);
  if (length < 0 || V_empty(to) != 0) return false;
  std::unique_ptr<unsigned char[]> chunk(new (std::nothrow) unsigned char[kCopyChunk]);
  if (!chunk) return false;
  for (std::int64_t at = 0; at < length;) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(length - at, kCopyChunk));
    const bool moved = legacy ? V_seek(from, at, 0) == 0 && V_read(chunk.get(), 1, n, from) == n &&
                                    V_seek(to, at, 0) == 0 && V_write(chunk.get(), 1, n, to) == n
                              : V_seek64(from, at, 0) == 0 && V_read64(chunk.get(), 1, n, from) == n &&
                                    V_seek64(to, at, 0) == 0 && V_write64(chunk.get(), 1, n, to) == n;
    if (!moved) return false;
    at += static_cast<std::int64_t>(n);
  }
  return true;
}

// Makes the whole new image complete, written out and synced in a new file of the
// staging directory; null (nothing left behind) when any step fails, with *failure set
// when fill or seal failed (those failures are the rewrite's own).
PagedFile *StageImage(const ReplaceRequest &request, const Plan &plan, const FileFiller &fill,
                      const FileFiller &seal, CDFstatus *failure) {
  const std::size_t slash = plan.target.find_last_of('/');
  std::string name = request.stagingDirectory + "/" + plan.target.substr(slash + 1) + kPendingSuffix;
  PagedFile *file = MakeAndOpen(&name, request.legacyFamily);
  if (file == nullptr) return nullptr;
  if (CDFstatus s = WriteOut(request, file, false, fill, seal); s != CDF_OK) {
    V_delete64(file, nullptr);
    *failure = s;
    return nullptr;
  }
  return file;
}

// Writes the current stream itself: emptied first for a whole image.
CDFstatus WriteInPlace(const ReplaceRequest &request, const Plan &plan, const FileFiller &fill,
                       const FileFiller &seal, PagedFile **replacement) {
  PagedFile *file = request.current;
  if (request.wholeImage && !request.stagingDirectory.empty()) {
    CDFstatus failure = CDF_OK;
    PagedFile *image = StageImage(request, plan, fill, seal, &failure);
    if (failure != CDF_OK) return failure;  // the file is untouched
    if (image != nullptr) {
      const bool copied = CopyBytes(image, file, request.legacyFamily) && Flush(file, request.legacyFamily) == 0 &&
                          IoSyncFile(file->stream);
      if (!copied) {
        // The file is incomplete: the staged image stays where it is, complete.
        Close(image, request.legacyFamily);
        return request.writeFailure;
      }
      V_delete64(image, nullptr);
      *replacement = file;
      return CDF_OK;
    }
    // No staging file can be made: the image is written into the file directly.
  }
  if (request.wholeImage && V_empty(file) != 0) return request.writeFailure;
  if (CDFstatus s = WriteOut(request, file, true, fill, seal); s != CDF_OK) return s;
  *replacement = file;
  return CDF_OK;
}

}  // namespace

CDFstatus ReplaceFile(const ReplaceRequest &request, const FileFiller &fill, const FileFiller &seal,
                      PagedFile **replacement) {
  *replacement = nullptr;
  Plan plan;
  if (CDFstatus s = PlanRewrite(request, &plan); s != CDF_OK) return s;
  std::string pending;
  PagedFile *file = plan.inPlace ? nullptr : CreateBeside(request, plan, &pending);
  if (file == nullptr) {
    // No new file can stand in for this one: it is written in place, before which
    // nothing of it has been written.
    if (request.current == nullptr) return request.createFailure;
    return WriteInPlace(request, plan, fill, seal, replacement);
  }
  auto discard = [&](CDFstatus failure) {
    V_delete64(file, nullptr);  // removes the pending name
    return failure;
  };
  if (CDFstatus s = WriteOut(request, file, false, fill, seal); s != CDF_OK) return discard(s);
  if (!IoRename(pending.c_str(), plan.target.c_str())) return discard(request.renameFailure);
  file->path = request.path;
  *replacement = file;
  // The new file holds the name now. Syncing the directory makes the rename last; it
  // is done as well as the file system allows (some refuse to sync a directory): a
  // crash before it lands can only bring back the old file, complete as it was.
  IoSyncDirOf(plan.target.c_str());
  return CDF_OK;
}

}  // namespace cdf
