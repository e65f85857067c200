// Stand-in for the checksum until the MD5 code lands: adds nothing and reports success.
#include "engine/integrity/checksum.h"

extern "C" CDF_EXPORT long CDFAddChecksum(CDFid) { return 1; }
