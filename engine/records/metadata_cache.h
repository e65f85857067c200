// The read-only metadata cache as the record layer lays it out: the copies of a
// CDF's GDR, ADRs and attribute entries that hang on its work file's
// `PagedFile.metadata` while read-only mode is on, and from which the GDR, ADR and
// AEDR readers answer by index instead of by file offset.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/records/record_images.h"
#include "engine/stream/paged_file.h"

namespace cdf {

// One cached attribute entry: its AEDR (next link 0) and its value as stored.
template <class AEDRImage>
struct CachedEntry {
  AEDRImage aedr;                           // fixed fields, nextAedr 0
  std::int64_t valueBytes = 0;              // bytes of the value
  std::unique_ptr<unsigned char[]> value;   // the value in the file's encoding
};

// Entries keyed by entry number. A sparse map, so that a file whose one entry is
// numbered 2,000,000,000 costs one node rather than a table of 2e9 slots; an entry
// list that the format calls absent (highest number negative) is simply empty.
template <class AEDRImage>
using EntryList = std::map<std::int32_t, std::unique_ptr<CachedEntry<AEDRImage>>>;

// One cached attribute: its ADR (next link 0) and its two entry lists.
template <class ADRImage, class AEDRImage>
struct CachedAttribute {
  ADRImage adr;
  EntryList<AEDRImage> grEntries;  // gEntries or rEntries
  EntryList<AEDRImage> zEntries;   // zEntries
};

// The GDR copy of each generation, as `PagedFile.metadata` points to it.
struct GDRRecord32 : GDRrecord32 {};
// (GDRRecord64 is the current generation's image itself.)

// The attribute copies of each generation, in ADR-chain order.
struct ADRCopies32 {
  std::vector<CachedAttribute<ADRrecord32, AEDRrecord32>> attrs;
};
struct ADRCopies64 {
  std::vector<CachedAttribute<ADRRecord64, AEDRRecord64>> attrs;
};

// Frees the copies of both generations and forgets the current attribute and entry;
// the paged file calls it (through MetadataCache.release) when a stream goes away
// with copies attached.
void ReleaseMetadataCopies(MetadataCache *cache);

}  // namespace cdf
