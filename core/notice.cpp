// The status lookup and the library's notice text.
#include <cstdio>

#include "core/status.h"
#include "core/strings.h"

namespace {

// The notice every new file carries in its header (fewer than 256 characters, each
// line begun and ended by a newline).
constexpr char kNotice[] =
    "\n"
    "cdfzem: a library for Common Data Format (CDF) files\n"
    "of both on-disk generations, with compression, checksums\n"
    "and the EPOCH, EPOCH16 and TT2000 time types.\n";
static_assert(sizeof kNotice - 1 <= CDF_COPYRIGHT_LEN, "the notice must fit its field");

}  // namespace

extern "C" CDF_EXPORT CDFstatus CDFstatusText(CDFstatus status, char *text) {
  if (text == nullptr) return BAD_ARGUMENT;
  if (const cdf::StatusRow *row = cdf::FindStatus(status)) {
    strcpyX(text, row->text, CDF_STATUSTEXT_LEN);
    return CDF_OK;
  }
  std::snprintf(text, CDF_STATUSTEXT_LEN + 1, "Text not found - unknown CDF status code (%ld).",
                static_cast<long>(status));
  return BAD_CDFSTATUS;
}

extern "C" CDF_EXPORT char *CDFcopyRight(char *text) {
  if (text == nullptr) return nullptr;
  strcpyX(text, kNotice, CDF_COPYRIGHT_LEN);
  return text;
}
