// What the fuzz targets share: a scratch directory of their own, files written and read
// whole, the check that every status is in the library's vocabulary, and a crash with a
// message for every broken promise (libFuzzer and the replay program both report it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cdf.h"
#include "core/status.h"
#include "tests/support/cdflib_call.h"

namespace cdf::fuzz {

using cdf::test::CallCDFlib;

// Inputs longer than this are passed over (seeds stay far below it).
constexpr std::size_t kMaxInput = std::size_t{1} << 20;
// The largest buffer a target hands the library for one answer.
constexpr std::size_t kMaxBuffer = std::size_t{1} << 20;

// Parameters of a compression or sparseness answer.
constexpr std::size_t kMaxParms = 5;
// The read-only mode's values.
constexpr long kReadOnlyOn = -1, kReadOnlyOff = 0;

// The process's scratch directory (created at first use, removed at exit); the
// library's scratch files go there too.
const std::string &ScratchDir();
// A path inside the scratch directory.
std::string ScratchPath(const std::string &name);
// Replaces the file at path by the bytes.
void WriteWhole(const std::string &path, const std::uint8_t *data, std::size_t size);
// The bytes of the file at path (empty when it is missing).
std::vector<unsigned char> ReadWhole(const std::string &path);

// Reports a broken promise and aborts.
[[noreturn]] void Fail(const char *what, long detail = 0);
// Fails unless status is in the library's vocabulary; returns status.
CDFstatus Known(CDFstatus status, const char *what);
using cdf::IsError;
// Closes every CDF still open, failing when one cannot be closed.
void CloseEverything();

}  // namespace cdf::fuzz
