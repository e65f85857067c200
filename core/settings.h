// The environment-driven settings: backward-compatible creation, checksum at creation,
// validation at open and validation diagnostics; and the switch that sets validation.
//
// Each is read afresh from the environment at every call; values are compared without
// regard to case.
#pragma once

#include "cdf.h"

// 1 when CDF_FILEBACKWARD is "true", else 0.
int CDFgetFileBackwardEnvVar();
// 1 when CDF_CHECKSUM is "md5", else 0.
int CDFgetChecksumEnvVar();
// 0 when CDF_VALIDATE is set and empty, "none" or "no"; else 1 (unset included).
int CDFgetValidate();
// 1 when CDF_VALIDATE_DEBUG is "yes", else 0.
int CDFgetValidateDebug();
// The checksum method recorded in a header record's flags word (CHECKSUM_NONE,
// MD5_CHECKSUM or OTHER_CHECKSUM).
long CDFChecksumMethod(long flags);

// CDFsetValidate (exported) is declared in cdf.h.
