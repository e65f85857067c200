// Legacy files with attributes, entries and rVariables added by hand, beside the
// zVariables of legacy_values_fixture.h. Record layouts are written out from the legacy
// format's tables (ADR 116 bytes: 8 next, 12 g/r head, 16 scope, 20 number, 24 g/r
// count, 28 g/r max, 36 z head, 40 z count, 44 z max, 52 name; AEDR: 8 next, 12
// attribute, 16 data type, 20 number, 24 NumElems, 28 string count, 48 value; rVDR
// 128 bytes without rDimensions).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/legacy/legacy_values_fixture.h"

namespace cdf::test {

constexpr std::int64_t kAdrBytes = 116;
constexpr std::int64_t kAedrHead = 48;

// A legacy file with attributes and entries added by hand.
class AttrFile {
 public:
  explicit AttrFile(std::int32_t encoding = IBMPC_ENCODING) : file(encoding) {}
  // Appends an ADR linked after the last one; returns its offset.
  std::int64_t AddAttr(const std::string &name, std::int32_t scope) {
    std::vector<unsigned char> r(kAdrBytes, 0);
    const std::int32_t n = static_cast<std::int32_t>(adrs_.size());
    const std::int32_t w[13] = {static_cast<std::int32_t>(kAdrBytes), 4, 0, 0, scope, n, 0, -1, 0, 0, 0, -1, -1};
    for (int i = 0; i < 13; ++i) PutBigEndian(r, 4 * i, 4, w[i]);
    std::memcpy(r.data() + 52, name.data(), std::min<std::size_t>(name.size(), 64));
    const std::int64_t at = file.Append(r);
    if (adrs_.empty()) file.Patch(kLegacyGdr + 16, at);
    else file.Patch(adrs_.back() + 8, at);
    adrs_.push_back(at);
    file.Patch(kLegacyGdr + 28, static_cast<std::int64_t>(adrs_.size()));
    return at;
  }
  // Appends an entry of attribute a (z: an AzEDR) at the head of its chain.
  std::int64_t AddEntry(std::size_t a, bool z, std::int32_t number, std::int32_t dataType, std::int32_t numElems,
                        const std::vector<unsigned char> &value, std::int32_t numStrings = 0) {
    std::vector<unsigned char> r(static_cast<std::size_t>(kAedrHead) + value.size(), 0);
    const std::int64_t adr = adrs_[a];
    const std::int64_t head = adr + (z ? 36 : 12), count = adr + (z ? 40 : 24), max = adr + (z ? 44 : 28);
    const std::int32_t w[12] = {static_cast<std::int32_t>(r.size()), z ? 9 : 5, static_cast<std::int32_t>(file.WordAt(head)),
                                static_cast<std::int32_t>(a), dataType, number, numElems, numStrings, 0, 0, -1, -1};
    for (int i = 0; i < 12; ++i) PutBigEndian(r, 4 * i, 4, w[i]);
    std::memcpy(r.data() + kAedrHead, value.data(), value.size());
    const std::int64_t at = file.Append(r);
    file.Patch(head, at);
    file.Patch(count, file.WordAt(count) + 1);
    if (number > file.WordAt(max)) file.Patch(max, number);
    return at;
  }
  // Appends an rVDR without dimensions (128 bytes) named name, linked after the last
  // one and numbered by its place.
  std::int64_t AddRVar(const std::string &name, std::int32_t dataType) {
    std::vector<unsigned char> r(128, 0);
    const std::int32_t n = static_cast<std::int32_t>(rvdrs_.size());
    const std::int32_t w[16] = {128, 3, 0, dataType, -1, 0, 0, 1, 0, 0, -1, -1, 1, n, -1, 0};
    for (int i = 0; i < 16; ++i) PutBigEndian(r, 4 * i, 4, w[i]);
    std::memcpy(r.data() + 64, name.data(), name.size());
    const std::int64_t at = file.Append(r);
    file.Patch(rvdrs_.empty() ? kLegacyGdr + 8 : rvdrs_.back() + 8, at);
    rvdrs_.push_back(at);
    file.Patch(kLegacyGdr + 24, n + 1);
    return at;
  }
  LegacyFile file;

 private:
  std::vector<std::int64_t> adrs_, rvdrs_;
};

inline std::vector<unsigned char> Text(const std::string &s) { return {s.begin(), s.end()}; }

}  // namespace cdf::test
