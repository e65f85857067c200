// FN_CREATE of the legacy generation: a new legacy file (prefix, a 304-byte CDR and a
// GDR of 60 + 4n bytes) made current in backward-compatibility mode, rVariables and
// zVariables (VDRs of 128 + 4n or 132 + 8n bytes and a pad of the older default) and
// attributes (116-byte ADRs appended at the chain's tail): the shared creates of
// engine/ops/create/create_items_impl.h and engine/ops/create/create_var_impl.h over the legacy
// description (legacy/generation.h).
#include "legacy/create.h"

#include "engine/ops/create/create_items_impl.h"
#include "engine/ops/create/create_var_impl.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "legacy/generation.h"

namespace cdf {

using Legacy = Generation<rec::Gen32>;

static_assert(create::FileCreate<Legacy>::kCdrBytes == 304 && create::FileCreate<Legacy>::kGdrOffset == 312 &&
              create::FileCreate<Legacy>::kGdrFixedBytes == 60 && create::AttrCreate<Legacy>::kAdrBytes == 116);

CDFstatus CDFcre(ArgCursor *cursor, CurrentState *cur) {
  switch (cursor->item) {
    case IT_CDF: return create::FileCreate<Legacy>::Item(cursor, cur);
    case IT_RVAR: return create::VarCreate<Legacy>::Item(cursor, cur, 0);
    case IT_ZVAR: return create::VarCreate<Legacy>::Item(cursor, cur, 1);
    case IT_ATTR: return create::AttrCreate<Legacy>::Item(cursor, cur);
    default: return ForeignItem(cursor);
  }
}

}  // namespace cdf
