// The memory wrappers and the handle list.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "cdf.h"
#include "core/handles.h"
#include "core/memory.h"

namespace {

std::string lastMessage;
void *Record(const char *message) {
  lastMessage = message;
  return reinterpret_cast<void *>(0x1);
}

TEST(Memory, AllocateAndFree) {
  EXPECT_EQ(cdf_AllocateMemory(0), nullptr);
  void *p = cdf_AllocateMemory(32);
  ASSERT_NE(p, nullptr);
  std::memset(p, 0xAB, 32);
  p = cdf_ReallocateMemory(p, 64);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(static_cast<unsigned char *>(p)[31], 0xAB);
  EXPECT_EQ(cdf_FreeMemory(p), 1);
  EXPECT_EQ(cdf_FreeMemory(nullptr), 1);
  EXPECT_EQ(cdf_FreeMemoryX(nullptr), 1);
  ShowMemoryAllocCounts();
}

TEST(Memory, CallocateZeroesAndRefusesOverflow) {
  auto *p = static_cast<unsigned char *>(CallocateMemory(8, 4));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(p[i], 0);
  cdf_FreeMemory(p);
  EXPECT_EQ(CallocateMemory(0, 4), nullptr);
  EXPECT_EQ(CallocateMemory(4, 0), nullptr);
  // count * size wraps around to 16 in 64 bits; it must not give a 16-byte block.
  const std::size_t half = (std::numeric_limits<std::size_t>::max() >> 1) + 1;
  EXPECT_EQ(CallocateMemory(half, 2), nullptr);
  EXPECT_EQ(CallocateMemory(half + 8, 2), nullptr);
}

TEST(Memory, ReallocateRefusesNothingAndZero) {
  lastMessage.clear();
  EXPECT_EQ(cdf_ReallocateMemory(nullptr, 8, Record), nullptr);
  EXPECT_EQ(lastMessage, "Unable to reallocate memory buffer [2].");
  void *p = cdf_AllocateMemory(8);
  lastMessage.clear();
  EXPECT_EQ(cdf_ReallocateMemory(p, 0, Record), nullptr);
  EXPECT_EQ(lastMessage, "Unable to reallocate memory buffer [2].");
  EXPECT_EQ(cdf_ReallocateMemory(p, 0), nullptr);  // no callback: no message, p kept
  cdf_FreeMemory(p);
}

class HandleList : public ::testing::Test {
 protected:
  void SetUp() override { cdfid_FreeMemory(nullptr, nullptr); }
  void TearDown() override { cdfid_FreeMemory(nullptr, nullptr); }
};

CDFid Id(std::uintptr_t address) { return reinterpret_cast<CDFid>(address); }

TEST_F(HandleList, MapsLowHalfBothWays) {
  int record = 0;
  const CDFid id = &record;
  const int value = CDFidToInt32(id);
  EXPECT_EQ(static_cast<std::uint32_t>(value),
            static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(id)));
  EXPECT_EQ(Int32ToCDFid(value), id);
  EXPECT_EQ(cdfid_getCDFid(value), id);
  EXPECT_EQ(Int32ToCDFid(value + 1), nullptr);  // never handed out
}

// Two ids that share their high half (as heap addresses do) must not be confused, and
// an id whose record was freed is never handed back.
TEST_F(HandleList, MatchesOnlyTheLowHalf) {
  const CDFid a = Id(0x00007F0012345678ull);
  const CDFid b = Id(0x00007F00ABCDEF00ull);
  const int ia = CDFidToInt32(a);
  const int ib = CDFidToInt32(b);
  EXPECT_EQ(Int32ToCDFid(ia), a);
  EXPECT_EQ(Int32ToCDFid(ib), b);
  // The high half of both ids is no integer of either.
  EXPECT_EQ(Int32ToCDFid(0x7F00), nullptr);
  EXPECT_EQ(cdfid_FreeMemory(b, nullptr), 1);
  EXPECT_EQ(Int32ToCDFid(ib), nullptr);
  EXPECT_EQ(Int32ToCDFid(ia), a);
}

TEST_F(HandleList, ListsAnIdOnce) {
  const CDFid a = Id(0x00005555AAAA0000ull);
  CDFidToInt32(a);
  const int value = CDFidToInt32(a);
  EXPECT_EQ(cdfid_FreeMemory(a, nullptr), 1);  // the record is freed once
  EXPECT_EQ(Int32ToCDFid(value), nullptr);     // and gone for good
  lastMessage.clear();
  EXPECT_EQ(cdfid_FreeMemory(a, Record), 0);
  EXPECT_EQ(lastMessage, "Unable to free memory buffer 2.");
  EXPECT_EQ(cdfid_FreeMemory(a, nullptr), 0);
}

TEST_F(HandleList, FreeAllCountsNodes) {
  CDFidToInt32(Id(0x1000));
  CDFidToInt32(Id(0x2000));
  CDFidToInt32(Id(0x1000));
  EXPECT_NE(cdfid_AllocateMemory(Id(0x3000), nullptr), nullptr);
  EXPECT_EQ(cdfid_FreeMemory(nullptr, nullptr), 3);
  EXPECT_EQ(cdfid_FreeMemory(nullptr, nullptr), 0);
  EXPECT_EQ(Int32ToCDFid(0x1000), nullptr);
}

TEST_F(HandleList, NullIdIsNotListed) {
  EXPECT_EQ(CDFidToInt32(nullptr), 0);
  EXPECT_EQ(Int32ToCDFid(0), nullptr);
  EXPECT_EQ(cdfid_FreeMemory(nullptr, nullptr), 0);
}

}  // namespace
