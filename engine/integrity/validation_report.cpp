/*
 * Builds the finding lines of a validation and prints them, with the progress lines, to standard
 * output. FindingLine gathers message, offset and values in one bounded buffer; QuitCDF prints the
 * result. Values arrive as untyped pointers, so the width passed must match the type pointed to.
 */
#include "engine/integrity/validation_report.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "core/strings.h"

namespace cdf {
namespace {

// Formats one value of a finding.
std::string ValueText(int width, const void *value) {
  // The longest 64-bit value, -9223372036854775808, takes 20 characters and a NUL.
  char text[32];
  if (width == kFindingInt64) {
    std::snprintf(text, sizeof text, "%" PRId64, *static_cast<const std::int64_t *>(value));
  } else if (width == kFindingInt32) {
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(*static_cast<const std::int32_t *>(value)));
  } else {
    return static_cast<const char *>(value);
  }
  return text;
}

// Appends part to the line buffer, keeping the line within kFindingLineMax bytes and
// never cutting a UTF-8 character in two.
void Append(char *line, const std::string &part) {
  const std::size_t length = std::strlen(line);
  strcatX(line, part.c_str(), part.size(), length, kFindingLineMax);
}

}  // namespace

std::string FindingLine(const char *message, std::int64_t offset, int width, int count,
                        const void *first, const void *second) {
  // The extra byte is for the terminating NUL.
  char line[kFindingLineMax + 1];
  strcpyX(line, message, kFindingLineMax);
  if (offset != kNoRecordOffset) {
    char at[40];
    std::snprintf(at, sizeof at, " (@%" PRId64 ") ", offset);
    Append(line, at);
  }
  // For example, offset 8 and the value 2 add " (@8) (2)" to the message.
  if (count == 1) {
    Append(line, "(" + ValueText(width, first) + ")");
  } else if (count == 2) {
    Append(line, "(" + ValueText(width, first) + " vs " + ValueText(width, second) + ")");
  }
  return line;
}

// Despite its name it returns normally; the caller supplies the corrupted status.
void QuitCDF(const char *message, std::int64_t offset, int width, int count, const void *first,
             const void *second, int debug) {
  if (!debug) return;
  std::printf("ERROR...%s\n", FindingLine(message, offset, width, count, first, second).c_str());
  std::fflush(stdout);
}

void ValidationProgress(const char *record, std::int64_t offset, int debug) {
  if (!debug) return;
  std::printf("  Checking %s...@%" PRId64 "\n", record, offset);
  // Flushed at once, so the line is out before the record is read.
  std::fflush(stdout);
}

}  // namespace cdf
