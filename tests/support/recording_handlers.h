// Stand-in CDFlib handlers for tests of the dispatcher: each reads exactly the argument
// words the item table gives for its (function, item), records the call, and answers a
// status chosen by the test; items its function does not serve are handed back.
#pragma once

#include <map>
#include <vector>

#include "engine/ops/dispatch/cdflib.h"

namespace cdf::test {

// One served item as a stand-in handler saw it.
struct RecordedCall {
  char generation;  // 'c' current-generation row, 'l' legacy row
  long function;
  long item;
  std::vector<long> words;  // the item's argument words, in order
};

// What the stand-ins saw and how they answer.
struct Recorder {
  std::vector<RecordedCall> calls;
  std::map<long, CDFstatus> answers;  // by item code; CDF_OK when absent
  bool selectSetsCdf = true;          // FN_SELECT IT_CDF makes its word the current CDF
};

// The process's recorder (cleared by InstallRecordingHandlers).
Recorder &TheRecorder();

// Puts the stand-ins into every slot of the dispatch table ('c' in the current row,
// 'l' in the legacy row; open and save, one handler for both, record 'c').
void InstallRecordingHandlers();

// The stand-in for the current-generation row (for tests that wrap it).
CDFstatus RecordCurrent(ArgCursor *cursor, CurrentState *cur);

}  // namespace cdf::test
