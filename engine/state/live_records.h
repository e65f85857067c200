// The registry of live open-file records, so that an id can be checked without
// reading memory that may already have been released.
#pragma once

namespace cdf {

// Placed as the first member of an OpenCDF: its construction lists the record's
// address, its destruction removes it, so every record that exists (on the heap or,
// in tests, anywhere else) is listed exactly while it exists.
class LiveRecordMark {
 public:
  LiveRecordMark();
  LiveRecordMark(const LiveRecordMark &);
  LiveRecordMark &operator=(const LiveRecordMark &) { return *this; }
  ~LiveRecordMark();
};

// True when address is the address of an existing OpenCDF record.
bool IsLiveRecord(const void *address);

}  // namespace cdf
