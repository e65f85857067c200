// The handle list: newest first, each id at most once, looked up by its low 32 bits.
#include "core/handles.h"

#include <cstdint>
#include <cstdlib>

namespace {

// One listed handle.
struct HandleNode {
  CDFid id;
  HandleNode *next;
};

// The process-wide list, newest first.
HandleNode *cdfidHeadP = nullptr;

// The 32-bit integer of an id: its low half.
std::uint32_t LowHalf(CDFid id) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(id));
}

}  // namespace

void *cdfid_AllocateMemory(CDFid id, MemoryFailCallback callback) {
  // Listing an id twice would leave a node behind when its record is freed.
  for (HandleNode *node = cdfidHeadP; node != nullptr; node = node->next)
    if (node->id == id) return node;
  auto *node = static_cast<HandleNode *>(std::malloc(sizeof(HandleNode)));
  if (node == nullptr)
    return callback != nullptr ? callback("Unable to allocate memory buffer [1].") : nullptr;
  node->id = id;
  node->next = cdfidHeadP;
  cdfidHeadP = node;
  return node;
}

CDFid cdfid_getCDFid(int value) {
  // Only the low half is compared: heap addresses share their high half, so matching
  // it would hand out whichever record happens to be newest.
  const std::uint32_t wanted = static_cast<std::uint32_t>(value);
  for (HandleNode *node = cdfidHeadP; node != nullptr; node = node->next)
    if (LowHalf(node->id) == wanted) return node->id;
  return nullptr;
}

long cdfid_FreeMemory(CDFid id, MemoryFailCallback callback) {
  if (id == nullptr) {
    long freed = 0;
    while (cdfidHeadP != nullptr) {
      HandleNode *next = cdfidHeadP->next;
      std::free(cdfidHeadP);
      cdfidHeadP = next;
      ++freed;
    }
    return freed;
  }
  for (HandleNode **link = &cdfidHeadP; *link != nullptr; link = &(*link)->next) {
    if ((*link)->id == id) {
      HandleNode *node = *link;
      *link = node->next;
      std::free(node);
      return 1;
    }
  }
  if (callback != nullptr) callback("Unable to free memory buffer 2.");
  return 0;
}

extern "C" CDF_EXPORT int CDFidToInt32(CDFid id) {
  if (id != nullptr) cdfid_AllocateMemory(id, nullptr);  // a failure is not reported
  return static_cast<int>(LowHalf(id));
}

extern "C" CDF_EXPORT CDFid Int32ToCDFid(int value) { return cdfid_getCDFid(value); }
