// The registry behind LiveRecordMark: a set of the addresses of existing records.
#include "engine/state/live_records.h"

#include <unordered_set>

namespace cdf {
namespace {

// Addresses of the existing records (one request at a time: no lock).
std::unordered_set<const void *> &Registry() {
  static auto *registry = new std::unordered_set<const void *>;
  return *registry;
}

}  // namespace

LiveRecordMark::LiveRecordMark() { Registry().insert(this); }
LiveRecordMark::LiveRecordMark(const LiveRecordMark &) { Registry().insert(this); }
LiveRecordMark::~LiveRecordMark() { Registry().erase(this); }

bool IsLiveRecord(const void *address) { return address != nullptr && Registry().count(address) != 0; }

}  // namespace cdf
