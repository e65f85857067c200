// Stand-in CDFlib handlers that record what they are given.
#include "core/testing.h"
#include "tests/support/recording_handlers.h"

namespace cdf::test {
namespace {

// Reading exactly the item's argument words leaves the cursor just past them, ready for what
// follows in the list. A negative word count marks an item its function does not serve: it is
// handed back before any word is read or any call recorded.
CDFstatus Record(char generation, ArgCursor *cursor, CurrentState *cur) {
  const int words = ItemArgWords(cursor->function, cursor->item);
  if (words < 0) return ForeignItem(cursor);
  Recorder &recorder = TheRecorder();
  RecordedCall call{generation, cursor->function, cursor->item, {}};
  for (int k = 0; k < words; ++k) call.words.push_back(cursor->Word());
  // This item's first word is the identifier itself, so later handlers see the selected file in
  // the current state.
  if (recorder.selectSetsCdf && cursor->function == FN_SELECT && cursor->item == IT_CDF)
    cur->cdf = reinterpret_cast<OpenCDF *>(call.words[0]);
  recorder.calls.push_back(call);
  const auto answer = recorder.answers.find(cursor->item);
  return answer == recorder.answers.end() ? CDF_OK : answer->second;
}

CDFstatus RecordLegacy(ArgCursor *cursor, CurrentState *cur) { return Record('l', cursor, cur); }

}  // namespace

CDFstatus RecordCurrent(ArgCursor *cursor, CurrentState *cur) { return Record('c', cursor, cur); }

Recorder &TheRecorder() {
  static Recorder recorder;
  return recorder;
}

void InstallRecordingHandlers() {
  // A fresh recorder also drops answers, so tests choose them after installing.
  TheRecorder() = Recorder{};
  const HandlerTable defaults = DefaultDispatchTable();
  HandlerTable &table = testing::DispatchTable();
  for (int slot = 0; slot < kFunctionCount; ++slot) {
    const bool shared = defaults.current[slot] == defaults.legacy[slot];
    table.current[slot] = RecordCurrent;
    table.legacy[slot] = shared ? RecordCurrent : RecordLegacy;
  }
}

}  // namespace cdf::test
