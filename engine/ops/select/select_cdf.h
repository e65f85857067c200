// Two items that both generations' select and confirm handlers serve the same way:
// FN_SELECT IT_CDF (which CDF is current) and FN_CONFIRM IT_CDF_READ_ONLY_MODE (the
// answer that the GDR, ADR and AEDR readers read from the current state,
// CurrentReadOnlyMode of engine/state/current_state.h).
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
