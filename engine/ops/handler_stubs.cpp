// Stand-ins for the current-generation handlers that are not built yet. Each one
// answers UNSUPPORTED_OPERATION for the items its function code serves (reading no
// argument, so the call ends cleanly there) and hands every other item back to the
// dispatcher, so that lists pass from one function code to the next.
//
// One function per handler: the file that builds a real handler removes its stand-in
// here and nothing else.
#include "engine/ops/cdflib.h"

namespace cdf {

CDFstatus NotBuilt(ArgCursor *cursor, long function) {
  if (ItemArgWords(function, cursor->item) < 0) return ForeignItem(cursor);
  return UNSUPPORTED_OPERATION;
}


}  // namespace cdf
