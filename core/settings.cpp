// The environment-driven settings, read afresh at every call.
#include "core/settings.h"

#include <cstdlib>

#include "core/strings.h"

namespace {

// The value of an environment variable, or null when unset.
const char *Env(const char *name) { return std::getenv(name); }

// True when the variable is set to word, compared without regard to case.
bool EnvIs(const char *name, const char *word) {
  const char *value = Env(name);
  return value != nullptr && CDFstrcmpIgCase(value, word);
}

}  // namespace

int CDFgetFileBackwardEnvVar() { return EnvIs("CDF_FILEBACKWARD", "true") ? 1 : 0; }

int CDFgetChecksumEnvVar() { return EnvIs("CDF_CHECKSUM", "md5") ? 1 : 0; }

int CDFgetValidate() {
  const char *value = Env("CDF_VALIDATE");
  if (value == nullptr) return 1;
  if (value[0] == '\0' || CDFstrcmpIgCase(value, "none") || CDFstrcmpIgCase(value, "no")) return 0;
  return 1;
}

int CDFgetValidateDebug() { return EnvIs("CDF_VALIDATE_DEBUG", "yes") ? 1 : 0; }

long CDFChecksumMethod(long flags) {
  constexpr long kChecksumBit = 1L << 2;  // a checksum is recorded
  constexpr long kMd5Bit = 1L << 3;       // ... computed as MD5
  constexpr long kOtherBit = 1L << 4;     // ... by another method
  if ((flags & kChecksumBit) == 0) return CHECKSUM_NONE;
  if (flags & kMd5Bit) return MD5_CHECKSUM;
  if (flags & kOtherBit) return OTHER_CHECKSUM;
  return CHECKSUM_NONE;
}

extern "C" CDF_EXPORT int CDFsetValidate(long mode) {
  return setenv("CDF_VALIDATE", mode == VALIDATE_MODE_ON ? "yes" : "no", 1);
}
