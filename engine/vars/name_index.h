// An in-memory index of a CDF's variable and attribute names, so that a lookup by
// name need not walk the descriptor chains. It is consulted only when it answers
// exactly as the walk would: it is built from a full walk of each chain that found
// exactly the promised number of descriptors, each once, with distinct names in each
// chain; and it holds only while the work file has seen no write since (its write
// counter), the counts and the chain heads are those it was built from, and the walk's
// starting point is one of the descriptors it knows.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace cdf {

struct PagedFile;

// The names of one chain (variables of one list, or attributes).
struct NameChain {
  bool valid = false;                                 // built and consistent
  std::int64_t head = 0;                              // head it was built from
  std::int32_t count = 0;                             // count it was built from
  std::unordered_map<std::string, std::int64_t> byName;  // name without trailing blanks -> offset
  std::unordered_set<std::int64_t> members;           // every offset of the chain
};

// The entries of one attribute's gr or z list by number: the first descriptor of each
// number the walk meets within the list's count.
struct EntryChain {
  bool walked = false;     // walked once since the last write
  bool valid = false;      // built from a walk that met the whole count
  bool failed = false;     // a build met a damaged list: the walks answer
  std::int64_t head = 0;   // head it was built from
  std::int32_t count = 0;  // count it was built from
  std::unordered_map<std::int32_t, std::int64_t> byNumber;  // number -> offset
};

struct NameIndex {
  PagedFile *file = nullptr;      // work file it describes
  std::int64_t writeStamp = -1;   // file->writeCalls when it was built
  NameChain rVars, zVars, attrs;
  // The stamp of the last lookup that walked; a second walk over an unchanged file
  // builds the chain (so a phase of writes does not pay for builds it cannot use).
  std::int64_t lastWalkStamp[3] = {-1, -1, -1};
  PagedFile *lastWalkFile[3] = {nullptr, nullptr, nullptr};
  // Entry lists by 2 x ADR offset + 1 for zEntries; a list is built on its second walk
  // with no write since.
  std::unordered_map<std::int64_t, EntryChain> entryLists;
};

// The name as an index key: its text without trailing blanks.
std::string NameKey(const char *name);

}  // namespace cdf
