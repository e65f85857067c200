// What a validation prints: the finding line that names a fault and the progress
// lines of debug mode, shared by the validators of both file generations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cdf {

// A finding line holds at most this many bytes before its newline; the parts after
// the message are cut at whole UTF-8 characters to stay within it.
constexpr std::size_t kFindingLineMax = 150;

// The value widths a finding prints: 64-bit and 32-bit integers, or texts.
constexpr int kFindingInt64 = 8;
constexpr int kFindingInt32 = 4;
constexpr int kFindingText = 1;

// No record offset: the finding concerns the file as a whole.
constexpr std::int64_t kNoRecordOffset = -1;

// The finding line without its "ERROR..." prefix and newline: the message, then
// " (@offset) " unless offset is kNoRecordOffset, then "(first)" or
// "(first vs second)" (count 1 or 2; 0 prints no value). first and second point to
// values of the given width (an int64_t, an int32_t, or a NUL-terminated text).
std::string FindingLine(const char *message, std::int64_t offset, int width, int count,
                        const void *first, const void *second);

// Prints "ERROR..." and the finding line to standard output when debug is non-zero;
// does nothing otherwise.
void QuitCDF(const char *message, std::int64_t offset, int width, int count, const void *first,
             const void *second, int debug);

// Prints "  Checking <record>...@<offset>" to standard output when debug is non-zero.
void ValidationProgress(const char *record, std::int64_t offset, int debug);

}  // namespace cdf
