// Shared pieces of the convenience functions: a typed front for CDFlib that widens
// every argument to the 64-bit word CDFlib reads, checked size arithmetic, and the
// item sets by which the entry and variable functions address their object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "cdf.h"
#include "core/status.h"

namespace cdf::api {

// One argument as the word CDFlib reads: integers widened to long, pointers as they are.
template <class T>
inline auto Word(T value) {
  if constexpr (std::is_same_v<T, std::nullptr_t>) {
    return static_cast<void *>(nullptr);
  } else if constexpr (std::is_pointer_v<T>) {
    return value;
  } else {
    static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "CDFlib takes integers and pointers only");
    return static_cast<long>(value);
  }
}

// CDFlib(function, args...) with every argument widened; the list ends with FN_END.
template <class... Args>
inline CDFstatus Lib(long function, Args... args) {
  return CDFlib(function, Word(args)...);
}

// a * b into *out; false when either is negative or the product leaves 63 bits.
inline bool CheckedMul(std::int64_t a, std::int64_t b, std::int64_t *out) {
  return a >= 0 && b >= 0 && !__builtin_mul_overflow(a, b, out);
}
// a + b into *out; false on overflow or a negative operand.
inline bool CheckedAdd(std::int64_t a, std::int64_t b, std::int64_t *out) {
  return a >= 0 && b >= 0 && !__builtin_add_overflow(a, b, out);
}

// The items that address one kind of attribute entry.
struct EntryItems {
  long select;    // IT_GENTRY, IT_RENTRY or IT_ZENTRY
  long data;      // the value
  long dataType;  // the data type
  long numElems;  // the element count
  long dataSpec;  // data type and element count together (put)
};

inline constexpr EntryItems kGEntryItems{IT_GENTRY, IT_GENTRY_DATA, IT_GENTRY_DATATYPE, IT_GENTRY_NUM_ELEMS,
                                         IT_GENTRY_DATA_SPEC};
inline constexpr EntryItems kREntryItems{IT_RENTRY, IT_RENTRY_DATA, IT_RENTRY_DATATYPE, IT_RENTRY_NUM_ELEMS,
                                         IT_RENTRY_DATA_SPEC};
inline constexpr EntryItems kZEntryItems{IT_ZENTRY, IT_ZENTRY_DATA, IT_ZENTRY_DATATYPE, IT_ZENTRY_NUM_ELEMS,
                                         IT_ZENTRY_DATA_SPEC};

// True for the two global scopes (given and assumed).
inline bool IsGlobalScope(long scope) { return scope == GLOBAL_SCOPE || scope == GLOBAL_SCOPE_ASSUMED; }

// The items of a variable, zVariable or rVariable form.
struct VarItems {
  long select, recNumber, recCount, recInterval, dimIndices, dimCounts, dimIntervals;
  long numDims, dimSizes, maxRec, hyperData, dataType, numElems, recVary, dimVarys, sparseRecords;
  long recsNumber, recordData, number, recRange, recRangeRenumber;
};

inline constexpr VarItems kZVarItems{IT_ZVAR, IT_ZVAR_REC_NUMBER, IT_ZVAR_REC_COUNT, IT_ZVAR_REC_INTERVAL,
                                     IT_ZVAR_DIM_INDICES, IT_ZVAR_DIM_COUNTS, IT_ZVAR_DIM_INTERVALS,
                                     IT_ZVAR_NUM_DIMS, IT_ZVAR_DIM_SIZES, IT_ZVAR_MAX_REC, IT_ZVAR_HYPERDATA,
                                     IT_ZVAR_DATATYPE, IT_ZVAR_NUM_ELEMS, IT_ZVAR_REC_VARY, IT_ZVAR_DIM_VARYS,
                                     IT_ZVAR_SPARSE_RECORDS, IT_ZVARS_REC_NUMBER, IT_ZVARS_RECORD_DATA,
                                     IT_ZVAR_NUMBER, IT_ZVAR_REC_RANGE, IT_ZVAR_REC_RANGE_RENUMBER};
inline constexpr VarItems kRVarItems{IT_RVAR, IT_RVARS_REC_NUMBER, IT_RVARS_REC_COUNT, IT_RVARS_REC_INTERVAL,
                                     IT_RVARS_DIM_INDICES, IT_RVARS_DIM_COUNTS, IT_RVARS_DIM_INTERVALS,
                                     IT_RVARS_NUM_DIMS, IT_RVARS_DIM_SIZES, IT_RVAR_MAX_REC, IT_RVAR_HYPERDATA,
                                     IT_RVAR_DATATYPE, IT_RVAR_NUM_ELEMS, IT_RVAR_REC_VARY, IT_RVAR_DIM_VARYS,
                                     IT_RVAR_SPARSE_RECORDS, IT_RVARS_REC_NUMBER, IT_RVARS_RECORD_DATA,
                                     IT_RVAR_NUMBER, IT_RVAR_REC_RANGE, IT_RVAR_REC_RANGE_RENUMBER};

inline const VarItems &ItemsOf(int zFlag) { return zFlag == 1 ? kZVarItems : kRVarItems; }

}  // namespace cdf::api
