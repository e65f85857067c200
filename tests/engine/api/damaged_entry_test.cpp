// An entry whose element count claims more than its record holds: the allocating
// entry reads end with the corruption status of the value get and hand nothing out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cdf.h"
#include "tests/support/cdflib_call.h"

namespace {

using cdf::test::CallCDFlib;

TEST(DamagedEntry, ElementCountBeyondTheRecordIsCorruption) {
  const std::string base = "/tmp/damaged_entry_" + std::to_string(getpid());
  const std::string path = base + ".cdf";
  std::remove(path.c_str());
  CDFid id = nullptr;
  ASSERT_EQ(CDFcreateCDF(base.c_str(), &id), CDF_OK);
  long attr = -1;
  ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ATTR, "G", GLOBAL_SCOPE, &attr, FN_END), CDF_OK);
  ASSERT_EQ(CDFputAttrStrEntry(id, 1, attr, 0, "abc"), CDF_OK);
  ASSERT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);

  std::vector<unsigned char> bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The AEDR, from the format's table: record size (8), type 5 (4), next AEDR (8),
  // attribute number 0, data type 51, entry number 0, element count 3 (4 bytes each,
  // big-endian).
  const unsigned char fields[] = {0, 0, 0, 0, 0, 0, 0, 51, 0, 0, 0, 0, 0, 0, 0, 3};
  std::size_t at = 0;
  for (std::size_t i = 12; i + 20 + sizeof fields <= bytes.size() && at == 0; ++i)
    if (bytes[i - 4] == 0 && bytes[i - 3] == 0 && bytes[i - 2] == 0 && bytes[i - 1] == 5 &&
        std::equal(fields, fields + sizeof fields, bytes.begin() + static_cast<long>(i + 8)))
      at = i + 8 + 12;  // the element count
  ASSERT_NE(at, 0u) << "entry record not found";
  bytes[at] = 0x7F;  // 2147483395 elements
  bytes[at + 1] = 0xFF;
  bytes[at + 2] = 0xFF;
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  CDFsetValidate(0);
  ASSERT_EQ(CallCDFlib(FN_OPEN, IT_CDF, base.c_str(), &id, FN_END), CDF_OK);
  long dataType = 0, numElems = -1;
  void *value = reinterpret_cast<void *>(1);
  EXPECT_EQ(CDFreadAttrEntry(id, 0, attr, 0, &dataType, &numElems, &value), CORRUPTED_V3_CDF);
  EXPECT_EQ(value, nullptr);
  CallCDFlib(FN_SELECT, IT_CDF, id, FN_CLOSE, IT_CDF, FN_END);
  ASSERT_EQ(CallCDFlib(FN_OPEN, IT_CDF, base.c_str(), &id, FN_END), CDF_OK);
  char *text = reinterpret_cast<char *>(1);
  EXPECT_EQ(CDFgetAttrStrEntry(id, 1, attr, 0, &text), CORRUPTED_V3_CDF);
  EXPECT_EQ(text, nullptr);
  CallCDFlib(FN_SELECT, IT_CDF, id, FN_CLOSE, IT_CDF, FN_END);
  std::remove(path.c_str());
}

}  // namespace
