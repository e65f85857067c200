// The CDFlib dispatcher's internal interface: the argument cursor through which
// handlers read their arguments, the handler protocol and the handlers of the current
// generation. The process-wide current state they act on is engine/state/current_state.h.
//
// Protocol: status = handler(cursor, &Cur). On entry cursor->item holds the item just
// read. A handler that serves the item reads exactly its argument words (in the order
// of the item table), acts and returns the item's status. A handler that does not serve
// the item reads nothing, stores the item into cursor->function and returns CDF_OK
// (ForeignItem); the dispatcher then carries on with that code as the function code.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "cdf.h"
#include "engine/state/current_state.h"
#include "engine/state/generation_table.h"
#include "engine/state/open_cdf.h"

namespace cdf {

// The position of one CDFlib call in its argument list; lives for that call only.
struct ArgCursor {
  va_list args;   // positioned after the last word read
  long function;  // current function code (or the item a handler handed back)
  long item;      // item code most recently read

  // Reads the next argument word as a signed 64-bit integer.
  long Word() { return va_arg(args, long); }
  // Reads the next argument word as a 32-bit quantity (record numbers, counts, indices,
  // sizes are carried in the low half of the word).
  std::int32_t Word32() { return static_cast<std::int32_t>(va_arg(args, long)); }
  // Reads the next argument word as a pointer.
  template <class T = void>
  T *Pointer() { return static_cast<T *>(va_arg(args, void *)); }
};

// The handler protocol shared by both generations is `Handler`
// (engine/state/generation_table.h).

// Hands the current item back to the dispatcher as the next function code.
inline CDFstatus ForeignItem(ArgCursor *cursor) {
  cursor->function = cursor->item;
  return CDF_OK;
}

// ---- Current-generation handlers (open and save serve both generations) ----
CDFstatus CDFcre64(ArgCursor *cursor, CurrentState *cur);    // FN_CREATE
CDFstatus CDFope(ArgCursor *cursor, CurrentState *cur);      // FN_OPEN, both generations
CDFstatus CDFdel64(ArgCursor *cursor, CurrentState *cur);    // FN_DELETE
CDFstatus CDFclo64(ArgCursor *cursor, CurrentState *cur);    // FN_CLOSE
CDFstatus CDFsel64(ArgCursor *cursor, CurrentState *cur);    // FN_SELECT
CDFstatus CDFcon64(ArgCursor *cursor, CurrentState *cur);    // FN_CONFIRM
CDFstatus CDFget64(ArgCursor *cursor, CurrentState *cur);    // FN_GET
CDFstatus CDFput1_64(ArgCursor *cursor, CurrentState *cur);  // FN_PUT
CDFstatus CDFsav(ArgCursor *cursor, CurrentState *cur);      // FN_SAVE, both generations

// Function codes FN_CREATE..FN_SAVE, as indices 0..kFunctionCount-1 of HandlerTable.
inline constexpr int kFunctionCount = FN_SAVE - FN_CREATE + 1;

// The handlers CDFlib calls, one slot per function code (index function - FN_CREATE)
// and generation. Open and save hold the same handler in both rows.
struct HandlerTable {
  Handler current[kFunctionCount];  // current generation (and no CDF current)
  Handler legacy[kFunctionCount];   // a legacy-generation CDF current
};

// The table as the library builds it, and CDFlib dispatches through: the handlers
// of the two generations' descriptions. (Tests replace slots of the live table through the
// test seam DispatchTable, core/testing.h.)
HandlerTable DefaultDispatchTable();

// True when the current CDF, if any, is of the legacy generation: its items go to the
// legacy handlers.
inline bool LegacyIsCurrent(const CurrentState *cur) {
  return cur->cdf != nullptr && cur->cdf->wideOffsets == 0;
}

// Marks an aborted record killed, frees it (records are allocated with new) and clears
// *slot (the caller's pointer to it, for close and save the current CDF of Cur);
// returns 1. The record's handle-list node is removed too if one is still listed.
int KillAbortedCDF(OpenCDF *cdf, OpenCDF **slot);

// Number of argument words item takes under function (FN_CREATE..FN_SAVE), or -1 when
// function does not serve item.
int ItemArgWords(long function, long item);
// The name of an item code ("IT_CDF"), or null for a number that is no item.
const char *ItemName(long item);

}  // namespace cdf
