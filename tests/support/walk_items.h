// The get items that report one fact of the current variable as a single long, in the
// r or z form: the lists the damaged-file sweep and the read fuzz target walk.
#pragma once

#include <array>

#include "cdf.h"

namespace cdf::test {

// The one-long facts of the current rVariable (z false) or zVariable (z true).
constexpr std::array<long, 12> VariableFactItems(bool z) {
  return {z ? IT_ZVAR_DATATYPE : IT_RVAR_DATATYPE,
          z ? IT_ZVAR_NUM_ELEMS : IT_RVAR_NUM_ELEMS,
          z ? IT_ZVAR_REC_VARY : IT_RVAR_REC_VARY,
          z ? IT_ZVAR_MAX_REC : IT_RVAR_MAX_REC,
          z ? IT_ZVAR_MAX_ALLOC_REC : IT_RVAR_MAX_ALLOC_REC,
          z ? IT_ZVAR_BLOCKING_FACTOR : IT_RVAR_BLOCKING_FACTOR,
          z ? IT_ZVAR_NUM_INDEX_RECORDS : IT_RVAR_NUM_INDEX_RECORDS,
          z ? IT_ZVAR_NUM_INDEX_ENTRIES : IT_RVAR_NUM_INDEX_ENTRIES,
          z ? IT_ZVAR_NUM_INDEX_LEVELS : IT_RVAR_NUM_INDEX_LEVELS,
          z ? IT_ZVAR_SPARSE_RECORDS : IT_RVAR_SPARSE_RECORDS,
          z ? IT_ZVAR_NUM_RECS_WRITTEN : IT_RVAR_NUM_RECS_WRITTEN,
          z ? IT_ZVAR_NUM_RECS_ALLOC : IT_RVAR_NUM_RECS_ALLOC};
}

}  // namespace cdf::test
