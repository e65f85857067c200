// The rewrite of a whole file: atomically beside its target, or in place.
#include "engine/codec/container_replace.h"

#include <cstdio>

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

void CloseUnwritten(PagedFile *file, bool legacy) {
  V_clear(file);
  legacy ? V_close(file, nullptr, nullptr) : V_close64(file, nullptr, nullptr);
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
  std::FILE *made = IoMakeReplacement(name.data());
  if (made == nullptr) return nullptr;
  IoFileFacts created;
  const bool known = IoFactsOfStream(made, &created);
  IoClose(made);
  // Reopened by name as a paged file; the name must still lead to the file just made.
  PagedFile *file = known ? (request.legacyFamily ? V_open(name.c_str(), "r+") : V_open64(name.c_str(), "r+")) : nullptr;
  IoFileFacts opened;
  if (file == nullptr || !IoFactsOfStream(file->stream, &opened) || !opened.SameFile(created) ||
      !IoGiveOwnerAndMode(file->stream, plan.facts)) {
    if (file != nullptr) CloseUnwritten(file, request.legacyFamily);
    IoRemove(name.c_str());
    return nullptr;
  }
  *pending = name;
  return file;
}

// Writes the current stream itself: emptied first for a whole image.
CDFstatus WriteInPlace(const ReplaceRequest &request, const FileFiller &fill, const FileFiller &seal,
                       PagedFile **replacement) {
  PagedFile *file = request.current;
  if (request.wholeImage && V_empty(file) != 0) return request.writeFailure;
  if (CDFstatus s = fill(file, true); s != CDF_OK) return s;
  if (Flush(file, request.legacyFamily) != 0) return request.writeFailure;
  if (seal) {
    if (CDFstatus s = seal(file, true); s != CDF_OK) return s;
  }
  if (!IoSyncFile(file->stream)) return request.writeFailure;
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
    return WriteInPlace(request, fill, seal, replacement);
  }
  auto discard = [&](CDFstatus failure) {
    V_delete64(file, nullptr);  // removes the pending name
    return failure;
  };
  if (CDFstatus s = fill(file, false); s != CDF_OK) return discard(s);
  if (Flush(file, request.legacyFamily) != 0) return discard(request.writeFailure);
  if (seal) {
    if (CDFstatus s = seal(file, false); s != CDF_OK) return discard(s);
  }
  if (!IoSyncFile(file->stream)) return discard(request.writeFailure);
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
