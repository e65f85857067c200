// CDFlib: walks one argument list, hands every item to the handler of the right file
// generation and merges the items' statuses.
#include "engine/ops/dispatch/cdflib.h"

#include <new>

#include "core/settings.h"
#include "core/status.h"
#include "core/testing.h"
#include "engine/state/generation_table.h"

namespace cdf {
namespace {

// Set at the first item read under FN_CREATE in the life of the process: the
// environment's backward-compatibility setting is read then, and never again.
bool second = false;

constexpr int Slot(long function) { return static_cast<int>(function - FN_CREATE); }

// The table CDFlib dispatches through: the default one, unless a test replaced slots.
HandlerTable &LiveTable() {
  static HandlerTable table = DefaultDispatchTable();
  return table;
}

// The handler for the item just read under cursor->function.
Handler ChooseHandler(const ArgCursor &cursor) {
  const HandlerTable &table = LiveTable();
  const int slot = Slot(cursor.function);
  if (cursor.function == FN_CREATE) {
    if (!second) {
      if (CDFgetFileBackwardEnvVar()) CDFsetFileBackward2(1);
      second = true;
    }
    if (cursor.item == IT_CDF) {
      const int flag = CDFgetFileBackward();
      if (flag == 1) return table.legacy[slot];
      if (flag == 0) return table.current[slot];
      // Any other stored value routes by the current CDF, like every other item.
    }
  }
  // An unopened file is inquired by name through the current generation's reader,
  // which recognises both generations.
  if (cursor.function == FN_GET && cursor.item == IT_FILE_COMPRESSION_INFO)
    return table.current[slot];
  return LegacyIsCurrent(&Cur) ? table.legacy[slot] : table.current[slot];
}

// Runs one handler; no exception leaves the library. An allocation that threw (or
// anything else unexpected below a handler) gives BAD_MALLOC (CDF_INTERNAL_ERROR), which
// ends the list, and the CDF the item acted on, whose records may be half-changed, is
// taken down as after any failure below a handler. A create or open that threw leaves
// the CDF that was current before it alone; a record it had already made current is
// taken down and released, as its own failures do, so nothing stays open.
CDFstatus RunHandler(Handler handler, ArgCursor *cursor) {
  OpenCDF *const before = Cur.cdf;
  try {
    return handler(cursor, &Cur);
  } catch (...) {
    CDFstatus status = CDF_INTERNAL_ERROR;
    try {
      throw;
    } catch (const std::bad_alloc &) {
      status = BAD_MALLOC;
    } catch (...) {
    }
    const bool newFile = (cursor->function == FN_CREATE || cursor->function == FN_OPEN) && cursor->item == IT_CDF;
    OpenCDF *const cdf = Cur.cdf;
    if (cdf == nullptr || (newFile && cdf == before)) return status;
    if (cdf->magic == OPENCDF_MAGIC_VALID) {
      // A new file is not kept: it was never complete.
      const int deleteFiles = newFile && cursor->function == FN_CREATE ? 1 : 0;
      GenerationOf(cdf).abortAccess(cdf, newFile ? 0 : 1, deleteFiles);
    }
    if (newFile) KillAbortedCDF(cdf, &Cur.cdf);
    return status;
  }
}

}  // namespace

HandlerTable DefaultDispatchTable() {
  const GenerationTable &current = CurrentGeneration();
  const GenerationTable &legacy = LegacyGeneration();
  return HandlerTable{
      {current.onCreate, CDFope, current.onDelete, current.onClose, current.onSelect, current.onConfirm,
       current.onGet, current.onPut, CDFsav},
      {legacy.onCreate, CDFope, legacy.onDelete, legacy.onClose, legacy.onSelect, legacy.onConfirm, legacy.onGet,
       legacy.onPut, CDFsav},
  };
}

namespace testing {

HandlerTable &DispatchTable() { return LiveTable(); }

void ResetDispatcherState() {
  Cur = CurrentState{};
  second = false;
  LiveTable() = DefaultDispatchTable();
  ResetBackwardSwitches();
}

}  // namespace testing

}  // namespace cdf

using cdf::ArgCursor;

extern "C" CDF_EXPORT CDFstatus CDFlib(long function, ...) {
  ArgCursor cursor;
  va_start(cursor.args, function);
  cursor.function = function;
  cursor.item = 0;
  CDFstatus merged = CDF_OK;
  for (;;) {
    if (cursor.function == FN_END) break;
    if (cursor.function < FN_CREATE || cursor.function > FN_SAVE) {
      // The statuses merged so far are dropped: the list itself is wrong.
      merged = BAD_FNC_OR_ITEM;
      break;
    }
    // Read an item and hand it to its handler. A handler that refused the item left
    // it in cursor.function, so the next round dispatches on it as a function code;
    // otherwise the next word is another item of the same function.
    cursor.item = cursor.Word();
    const cdf::Handler handler = cdf::ChooseHandler(cursor);
    if (!sX(cdf::RunHandler(handler, &cursor), &merged)) break;
  }
  va_end(cursor.args);
  return merged;
}
