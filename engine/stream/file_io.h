// Every platform file call of the library (the paged file, the rewrite of a whole
// file, the search for and deletion of a CDF's files, the leap-second table). Each
// call is counted by the test seam (core/testing.h), which can make the Nth read,
// write, seek, flush, rename, sync, creation of a replacement or giving it owner and
// mode fail. It depends on the platform alone, so the lowest layers may call it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace cdf {

// What a rewrite needs to know of a file: which file it is, its links, owner, group
// and permission bits.
struct IoFileFacts {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t links = 0;   // hard links to the file
  std::uint32_t owner = 0;   // user id
  std::uint32_t group = 0;   // group id
  std::uint32_t mode = 0;    // permission bits (07777)
  bool SameFile(const IoFileFacts &o) const { return device == o.device && inode == o.inode; }
};

// Opens path with a stdio mode, unbuffered (the page cache is the buffer); null on failure.
std::FILE *IoOpen(const char *path, const char *mode);
// Opens path ("r") for reading text a line at a time, with stdio's own buffering;
// null on failure.
std::FILE *IoOpenText(const char *path);
// The file's size in bytes, or -1.
std::int64_t IoFileSize(std::FILE *stream);
// Positions the stream at offset from the start; false on failure.
bool IoSeek(std::FILE *stream, std::int64_t offset);
// Reads exactly bytes at the current position; false on failure or a short read.
bool IoRead(std::FILE *stream, void *buffer, std::size_t bytes);
// Writes exactly bytes at the current position; false on failure.
bool IoWrite(std::FILE *stream, const void *buffer, std::size_t bytes);
// What a positioned transfer came to: done, the seek the seam counts failed (nothing
// moved), or the move itself failed or fell short.
enum class IoAt { kDone, kSeekFailed, kMoveFailed };
// Reads exactly bytes at offset (pread on the stream's descriptor), leaving the stream's
// position as it was; the seam counts it as a seek and then a read, as IoSeek + IoRead.
// The stream must hold no buffered data (the streams this file opens are unbuffered).
IoAt IoReadAt(std::FILE *stream, std::int64_t offset, void *buffer, std::size_t bytes);
// Reads exactly firstBytes into first and then the secondBytes that follow them in the
// file into second, from offset on, in one system call where it moves them all (preadv);
// counted by the seam as one seek and one read, as IoReadAt.
IoAt IoReadAtInTwo(std::FILE *stream, std::int64_t offset, void *first, std::size_t firstBytes,
                   void *second, std::size_t secondBytes);
// Writes exactly bytes at offset (pwrite), counted as a seek and then a write.
IoAt IoWriteAt(std::FILE *stream, std::int64_t offset, const void *buffer, std::size_t bytes);
// Flushes the stdio stream; false on failure.
bool IoFlush(std::FILE *stream);
// Makes the file at least length bytes long (the new bytes read as zeros); counted
// as a write by the seam.
bool IoExtend(std::FILE *stream, std::int64_t length);
// Closes the stream; false on failure.
bool IoClose(std::FILE *stream);
// Removes the file named by path; false on failure.
bool IoRemove(const char *path);
// Removes what path names as std::remove does (a file, or an empty directory); false
// on failure.
bool IoRemovePath(const char *path);
// True when path (links followed) names an existing regular file.
bool IoIsRegularFile(const char *path);
// Renames from over to (atomically replacing it); false on failure.
bool IoRename(const char *from, const char *to);
// Writes the stream's file to stable storage (fsync); false on failure.
bool IoSyncFile(std::FILE *stream);
// Writes the directory holding path to stable storage, so a rename in it lasts;
// false on failure.
bool IoSyncDirOf(const char *path);
// Creates a new temporary file from a template ending in "XXXXXX" (mode 0600) and
// opens it "w+"; the template receives the name. Null on failure.
std::FILE *IoMakeTemp(char *pathTemplate);
// Creates path exclusively (never an existing name or a link, mode 0600) and opens
// it "w+"; null on failure, with *nameTaken true when the name already exists.
std::FILE *IoCreateExclusive(const char *path, bool *nameTaken);
// The file a path leads to, every symbolic link followed, as an absolute path
// without links; false when the path leads nowhere.
bool IoResolvePath(const char *path, std::string *resolved);
// The facts of the file at path (links followed) or of an open stream; false on failure.
bool IoFactsOfPath(const char *path, IoFileFacts *facts);
bool IoFactsOfStream(std::FILE *stream, IoFileFacts *facts);
// Creates the new file of a replace from a template ending in "XXXXXX" (mode 0600)
// and opens it "w+"; the template receives the name. Null on failure. The seam
// counts it as kCreate.
std::FILE *IoMakeReplacement(char *pathTemplate);
// Gives the stream's file the owner and group (where they differ from its own) and
// then the permission bits of facts; false when either cannot be given. The seam
// counts it as kOwn.
bool IoGiveOwnerAndMode(std::FILE *stream, const IoFileFacts &facts);
// Whether this process may rename another file over file's entry in its directory
// dir: false only in a sticky directory (such as /tmp) when the process's user is
// neither the superuser nor the owner of the file or of the directory.
bool IoMayReplaceEntry(const IoFileFacts &dir, const IoFileFacts &file);
// Cuts the stream's file to no bytes; counted as a write by the seam.
bool IoTruncate(std::FILE *stream);
// True when the directory (or the current one for null) is writable.
bool IoDirWritable(const char *dir);
// What a look at the first bytes of a file came to: read, the file is empty, it could
// not be opened (or its end or start not reached), or it holds fewer bytes than asked.
enum class IoHead { kRead, kEmpty, kOpenFailed, kReadFailed };
// Reads the first bytes of the file at path into buffer through a buffered stream of
// its own, closed again on every path. Not counted by the test seam.
IoHead IoReadHead(const char *path, void *buffer, std::size_t bytes);
// The process id.
std::int32_t IoProcessId();
// Bytes of physical memory, or 0 when unknown.
std::int64_t IoPhysicalMemory();

}  // namespace cdf
