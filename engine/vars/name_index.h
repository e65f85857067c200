// An in-memory index of a CDF's variable and attribute names, so that a lookup by
// name need not walk the descriptor chains. It is consulted only when it answers
// exactly as the walk would: it is built from a full walk of each chain that found
// exactly the promised number of descriptors, each once, with distinct names in each
// chain; and it holds only while the work file has seen no write since (its write
// counter), the counts and the chain heads are those it was built from, and the walk's
// starting point is one of the descriptors it knows. An operation that writes only what
// it also changes in the index (the entry upkeep of lookups.h) stamps it again: the
// index then describes the file as it stands after that operation.
#pragma once

#include <cstdint>
#include <map>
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

// One descriptor of an entry list: its number and its neighbours in the chain (0 at
// either end).
struct EntryNode {
  std::int32_t number = -1;
  std::int64_t prev = 0;
  std::int64_t next = 0;
};

// The entries of one attribute's gr or z list, in chain order and by number. It is
// built only from a walk of a sound list: exactly `count` descriptors from the head,
// each at a positive offset met once, with distinct numbers, the last one ending the
// chain; on such a list every walk of the lookups has one answer, which the chain
// gives without reading. Entry create, delete, move and renumbering keep it exact
// (lookups.h), so a run of entry operations does not walk the list again.
struct EntryChain {
  bool walked = false;     // walked once since the last change the chain missed
  bool valid = false;      // built from a sound list and kept exact since
  bool failed = false;     // a build met a damaged list: the walks answer
  std::int64_t head = 0;   // the list's head
  std::int64_t tail = 0;   // its last descriptor
  std::int32_t count = 0;  // its entry count
  std::unordered_map<std::int64_t, EntryNode> nodes;  // offset -> descriptor
  std::map<std::int32_t, std::int64_t> byNumber;      // number -> offset, in number order
};

struct NameIndex {
  PagedFile *file = nullptr;      // work file it describes
  std::int64_t writeStamp = -1;   // file->writeCalls when it was built
  // Set by an entry create (EntryCreateHold, lookups.h) while it runs: its own writes
  // before it links the new entry change nothing the index holds, so its lookups may
  // answer from the index in between.
  bool held = false;
  NameChain rVars, zVars, attrs;
  // The stamp of the last lookup that walked; a second walk over an unchanged file
  // builds the chain (so a phase of writes does not pay for builds it cannot use).
  std::int64_t lastWalkStamp[3] = {-1, -1, -1};
  PagedFile *lastWalkFile[3] = {nullptr, nullptr, nullptr};
  // Entry lists by 2 x ADR offset + 1 for zEntries; a list is built on its second walk
  // with no change since that the chain missed.
  std::unordered_map<std::int64_t, EntryChain> entryLists;
};

// The key of an attribute's entry list in NameIndex::entryLists.
inline std::int64_t EntryListKey(std::int64_t adr, bool zEntry) { return adr * 2 + (zEntry ? 1 : 0); }

// The name as an index key: its text without trailing blanks.
std::string NameKey(const char *name);

}  // namespace cdf
