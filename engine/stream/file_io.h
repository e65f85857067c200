// The platform file calls behind the paged file, with the test seam that makes the
// Nth read, write, seek or flush fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace cdf {

// The kinds of call the seam counts.
enum class IoOp { kRead = 0, kWrite = 1, kSeek = 2, kFlush = 3, kRename = 4, kSync = 5 };

// Opens path with a stdio mode, unbuffered (the page cache is the buffer); null on failure.
std::FILE *IoOpen(const char *path, const char *mode);
// The file's size in bytes, or -1.
std::int64_t IoFileSize(std::FILE *stream);
// Positions the stream at offset from the start; false on failure.
bool IoSeek(std::FILE *stream, std::int64_t offset);
// Reads exactly bytes at the current position; false on failure or a short read.
bool IoRead(std::FILE *stream, void *buffer, std::size_t bytes);
// Writes exactly bytes at the current position; false on failure.
bool IoWrite(std::FILE *stream, const void *buffer, std::size_t bytes);
// Flushes the stdio stream; false on failure.
bool IoFlush(std::FILE *stream);
// Makes the file at least length bytes long (the new bytes read as zeros); counted
// as a write by the seam.
bool IoExtend(std::FILE *stream, std::int64_t length);
// Closes the stream; false on failure.
bool IoClose(std::FILE *stream);
// Removes the file named by path; false on failure.
bool IoRemove(const char *path);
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
// True when the directory (or the current one for null) is writable.
bool IoDirWritable(const char *dir);
// The process id.
std::int32_t IoProcessId();
// Bytes of physical memory, or 0 when unknown.
std::int64_t IoPhysicalMemory();

// ---- test seam ----

// From now, the nth call (1 = the next one) of op fails, and so do the times - 1
// calls after it. Replaces an earlier plan for op.
void IoFailNth(IoOp op, long nth, long times = 1);
// Removes every planned failure and resets the call counts.
void IoClearFailures();
// Calls of op since the last IoClearFailures.
long IoCallCount(IoOp op);

}  // namespace cdf
