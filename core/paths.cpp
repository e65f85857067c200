// Path expansion, file tests, the search for a CDF's file, deletion and version order.
#include "core/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/strings.h"
#include "engine/stream/file_io.h"

namespace {

constexpr std::size_t kPathMax = CDF_PATHNAME_LEN;

// A text being built within kPathMax characters; remembers whether anything was cut.
class BoundedText {
 public:
  // Appends n bytes of s; fromValue tells that they come from an environment value.
  void Append(const char *s, std::size_t n, bool fromValue = false) {
    if (text_.empty() && n > 0) firstFromValue_ = fromValue;
    const std::size_t room = kPathMax - text_.size();
    if (n > room) {
      n = room;
      fits_ = false;
    }
    text_.append(s, n);
  }
  void Append(const std::string &s) { Append(s.data(), s.size()); }
  const std::string &text() const { return text_; }
  bool fits() const { return fits_; }
  void MarkCut() { fits_ = false; }
  // True when the text begins with characters of an environment value.
  bool firstFromValue() const { return firstFromValue_; }

 private:
  std::string text_;
  bool fits_ = true;
  bool firstFromValue_ = false;
};

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The home directory of user (the current user, by user id, when user is empty) from
// the user database; false when there is no such user.
bool HomeDirectory(const std::string &user, std::string *home) {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry;
  passwd *found = nullptr;
  for (;;) {
    const int rc = user.empty()
                       ? getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)
                       : getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    break;
  }
  if (found == nullptr || found->pw_dir == nullptr) return false;
  *home = found->pw_dir;
  return true;
}

}  // namespace

bool ExpandPathChecked(const char *path, char *out) {
  BoundedText buffer;
  const char *p = path;
  for (const char *dollar; (dollar = std::strchr(p, '$')) != nullptr;) {
    buffer.Append(p, static_cast<std::size_t>(dollar - p));
    const char *name = dollar + 1;
    const char *nameEnd;
    if (*name == '{') {
      ++name;
      const char *close = std::strchr(name, '}');
      nameEnd = close != nullptr ? close : name + std::strlen(name);
      p = close != nullptr ? close + 1 : nameEnd;
    } else {
      // The first character whatever it is, then letters, digits and underscores.
      nameEnd = *name == '\0' ? name : name + 1;
      while (IsNameChar(*nameEnd)) ++nameEnd;
      p = nameEnd;
    }
    std::size_t nameLen = static_cast<std::size_t>(nameEnd - name);
    if (nameLen > kExpandVarNameMax) {
      nameLen = kExpandVarNameMax;
      buffer.MarkCut();
    }
    const std::string variable(name, nameLen);
    if (!variable.empty()) {
      // A value goes in as it is: a '$' or '~' in it is not expanded again.
      if (const char *value = std::getenv(variable.c_str()))
        buffer.Append(value, std::strlen(value), /*fromValue=*/true);
    }
  }
  buffer.Append(p, std::strlen(p));

  std::string result = buffer.text();
  bool fits = buffer.fits();
  // Only a tilde that the caller wrote names a home directory, not one of a value.
  if (!result.empty() && result[0] == '~' && !buffer.firstFromValue()) {
    const std::size_t slash = result.find('/');
    std::string user = result.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    if (user.size() > kExpandUserNameMax) {
      user.resize(kExpandUserNameMax);
      fits = false;
    }
    std::string home;
    if (!HomeDirectory(user, &home)) home = "?";
    BoundedText expanded;
    expanded.Append(home);
    if (slash != std::string::npos) expanded.Append(result.substr(slash));
    result = expanded.text();
    fits = fits && expanded.fits();
  }
  std::memcpy(out, result.data(), result.size());
  out[result.size()] = '\0';
  return fits;
}

void ExpandPath(const char *path, char *out) { ExpandPathChecked(path, out); }

bool IsReg(const char *path) {
  char expanded[kPathMax + 1];
  if (!ExpandPathChecked(path, expanded)) return false;
  return cdf::IoIsRegularFile(expanded);
}

bool AppendToDir(char *dir, std::size_t dirSize, const char *name) {
  const std::size_t dirLen = std::strlen(dir);
  const bool slash = dirLen > 0 && dir[dirLen - 1] != '/';
  const std::size_t nameLen = std::strlen(name);
  if (dirLen + (slash ? 1 : 0) + nameLen + 1 > dirSize) return false;
  if (slash) dir[dirLen] = '/';
  std::memcpy(dir + dirLen + (slash ? 1 : 0), name, nameLen + 1);
  return true;
}

CDFstatus FindCDF(const char *path, int *noAppend, int *upperCase, int *versionSuffix) {
  // A name whose expansion does not fit is refused rather than searched for under a
  // different, shortened name.
  char expanded[kPathMax + 1];
  if (!ExpandPathChecked(path, expanded)) return BAD_CDF_NAME;

  struct Try {
    const char *extension;  // appended unless path already ends with it
    bool anyCase;           // the tail test ignores case
    int noAppend, upperCase, versionSuffix;
  };
  static constexpr Try kTries[] = {
      {".cdf", false, 0, 0, 0},
      {".CDF", false, 0, 1, 0},
      {".cdf;1", true, 0, 0, 1},
      {".CDF;1", true, 0, 1, 1},
      {"", false, 1, 0, 0},
  };
  for (const Try &t : kTries) {
    const bool has = t.anyCase ? EndsWithIgCase(path, t.extension) : EndsWith(path, t.extension);
    std::string candidate(path);
    if (!has) candidate += t.extension;
    // A candidate longer than a path may be is skipped, never tried shortened.
    if (candidate.size() > kPathMax || !IsReg(candidate.c_str())) continue;
    *noAppend = t.noAppend;
    *upperCase = t.upperCase;
    *versionSuffix = t.versionSuffix;
    return CDF_OK;
  }
  return NO_SUCH_CDF;
}

bool CDFdeleteFile(const char *path) { return cdf::IoRemovePath(path); }

bool PriorTo(const char *text, long version, long release, long increment) {
  int a = 0, b = 0, c = 0;
  switch (std::sscanf(text, "%d.%d.%d", &a, &b, &c)) {
    case 3:
      return a > version || (a == version && b > release) ||
             (a == version && b == release && c > increment);
    case 2:
      return a > version || (a == version && b > release);
    case 1:
      return a > version;
    default:
      return false;
  }
}
