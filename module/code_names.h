// code_names.h - names of encoding, decoding and majority codes as CDF_INQUIRE and
// CDF_READCDF report them.
#pragma once

namespace zemcdf {

extern const char *const kDecodingNames[22];
extern const char *const kEncodingNames[22];
extern const char *const kMajorityNames[3];

// The name of a code, "error" for a code the table does not hold.
inline const char *code_name(const char *const *table, long size, long code) {
  return code >= 0 && code < size ? table[code] : "error";
}

}  // namespace zemcdf
