// testmod.h - what the test-only module reports to the host's tests through its
// exported functions (looked up with dlsym).
#ifndef ZEM_TESTMOD_H
#define ZEM_TESTMOD_H

#include <cstdint>

// The keyword slots of the last TM_KEYWORDS or TM_MASKED parse.
struct TmReport {
  int32_t positional;     // positional count the parse returned
  int32_t free_required;  // the parse's release flag
  int32_t flag;           // FLAG switch slot (7 when set)
  int64_t wide;           // WIDE switch slot, int64 (9 when set)
  int64_t count;          // COUNT, zeroed value
  int32_t count_given;    // COUNT's "specified" slot
  int32_t level;          // LEVEL, plain value (the routine presets 99)
  int32_t only2;          // ONLY2 switch, mask 2 only
  int64_t arr_count;      // ARR elements received
  int32_t arr[4];         // ARR buffer (capacity 4)
  int32_t arr_given;      // ARR's "specified" slot
  int32_t out_given;      // OUT slot non-null
  int32_t src_given;      // SRC slot non-null
};

#endif  // ZEM_TESTMOD_H
