// The select and confirm items that the record layer needs before the rest of the
// select and confirm handlers exist: FN_SELECT IT_CDF (which CDF is current) and
// FN_CONFIRM IT_CDF_READ_ONLY_MODE (the confirm the GDR, ADR and AEDR readers make
// re-entrantly). Both generations' handlers serve them the same way.
#pragma once

#include "engine/ops/dispatch/cdflib.h"

namespace cdf {

// FN_SELECT IT_CDF (argument: the id): makes the id's record current, an aborted
// one too; a null id leaves no CDF current; a record that is neither live nor
// aborted gives BAD_CDF_ID.
CDFstatus SelectCdfItem(ArgCursor *cursor, CurrentState *cur);

// FN_CONFIRM IT_CDF_READ_ONLY_MODE (argument: pointer to a long): -1 when the current
// CDF is in read-only mode, else 0; NO_CDF_SELECTED or NO_MORE_ACCESS (nothing
// stored) when no usable CDF is current. Changes nothing.
CDFstatus ConfirmReadOnlyModeItem(ArgCursor *cursor, CurrentState *cur);

}  // namespace cdf
