// FN_CREATE of the current generation: a new file with its CDR and GDR, rVariables
// and zVariables (VDRs linked in number order) and attributes (ADRs appended at the
// chain's tail): the shared creates of engine/ops/create/create_items_impl.h and
// engine/ops/create/create_var_impl.h over the current description (engine/vars/var_generation.h).
#include "engine/ops/dispatch/cdflib.h"
#include "engine/ops/create/create_items_impl.h"
#include "engine/ops/create/create_var_impl.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/vars/var_generation.h"

namespace cdf {

using Current = Generation<rec::Gen64>;

static_assert(create::FileCreate<Current>::kCdrBytes == 312 && create::FileCreate<Current>::kGdrOffset == 320 &&
              create::FileCreate<Current>::kGdrFixedBytes == 84 && create::AttrCreate<Current>::kAdrBytes == 324);

CDFstatus CDFcre64(ArgCursor *cursor, CurrentState *cur) {
  switch (cursor->item) {
    case IT_CDF: return create::FileCreate<Current>::Item(cursor, cur);
    case IT_RVAR: return create::VarCreate<Current>::Item(cursor, cur, 0);
    case IT_ZVAR: return create::VarCreate<Current>::Item(cursor, cur, 1);
    case IT_ATTR: return create::AttrCreate<Current>::Item(cursor, cur);
    default: return ForeignItem(cursor);
  }
}

}  // namespace cdf
