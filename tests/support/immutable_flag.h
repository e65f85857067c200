// The immutable flag of a file or directory, which stops even the superuser from
// writing it (or from making, removing or renaming names in a directory).
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace cdf::test {

// Sets or clears the flag; false when the file system refuses.
inline bool SetImmutableFlag(const char *path, bool on) {
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return done;
}

}  // namespace cdf::test
