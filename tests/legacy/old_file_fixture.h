// A legacy file as versions 2.0 and 2.4 wrote it, laid out word by word from the
// legacy format's tables (the longer CDR and VDRs of files before 2.5, unreliable end
// of file and last links before 2.1), and the same file after its first write access,
// with the corrections written out by hand.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cdf.h"
#include "tests/engine/records/record_fixture.h"

namespace cdf::test {
namespace old_file {

// Where the records of the fixture lie (see OldFile).
constexpr std::int64_t kCdr = 8, kOldCdrBytes = 320, kGdr = kCdr + kOldCdrBytes;  // 328
constexpr std::int64_t kVdr0 = kGdr + 60, kOldVdrBytes = 256, kVdr1 = kVdr0 + kOldVdrBytes;  // 388, 644
constexpr std::int64_t kAdr0 = kVdr1 + kOldVdrBytes, kAdr1 = kAdr0 + 116;  // 900, 1016
constexpr std::int64_t kAedr0 = kAdr1 + 116, kAedr1 = kAedr0 + 56;           // 1132, 1188
constexpr std::int64_t kVxr = kAedr1 + 52, kVvr = kVxr + 32, kEnd = kVvr + 24;  // 1240, 1272, 1296
// Fields of the old VDR layout that moved (NumElems and on) and of the new one.
constexpr std::int64_t kOldNumElems = 176, kNewNumElems = 48;
// Garbage that files before 2.1 may carry in the last links and the end of file.
constexpr std::int32_t kJunkLink = 0x12345678;

struct Words {
  std::vector<unsigned char> *b;
  void Put(std::int64_t at, std::int64_t v) { PutBigEndian(*b, at, 4, v); }
  void Text(std::int64_t at, const char *s) { std::memcpy(b->data() + at, s, std::strlen(s)); }
};

// Puts the fields of an old-layout rVDR (no dimensions, no pad value).
inline void OldVdr(Words w, std::int64_t at, std::int64_t next, std::int32_t type, std::int32_t maxRec,
            std::int64_t vxr, std::int32_t flags, std::int32_t num, std::int32_t blocking, const char *name) {
  const std::int64_t head[12] = {kOldVdrBytes, 3, next, type, maxRec, vxr, vxr, flags, 0, 0, -1, -1};
  for (int i = 0; i < 12; ++i) w.Put(at + 4 * i, head[i]);
  const std::int64_t tail[4] = {1, num, -1, blocking};  // NumElems, number, CPR/SPR, blocking factor
  for (int i = 0; i < 4; ++i) w.Put(at + kOldNumElems + 4 * i, tail[i]);
  w.Text(at + kOldNumElems + 16, name);
  // The 128 bytes of the old layout carry something, to show they do not survive.
  for (std::int64_t i = 48; i < kOldNumElems; ++i) (*w.b)[at + i] = 0xA5;
}

// A legacy file stamped 2.<release>: two rVariables ("EPOCH", CDF_REAL8, records 0
// and 1 holding 1.0 and 2.0; "fixed", not record-varying, blocking factor 8), the
// attribute "VALIDMIN" (scope 4) with a CDF_DOUBLE rEntry for "EPOCH" and "SCALEMAX"
// (scope 3) with a CDF_INT4 gEntry 0. With junk (the state of a 2.0 file): the GDR's
// end of file stops at the GDR, and the last rVDR, the last ADR and the last entry of
// "VALIDMIN" carry junk links. Encoding NETWORK: values are big-endian.
inline std::vector<unsigned char> OldFile(std::int32_t release, bool junk) {
  std::vector<unsigned char> b(kEnd, 0);
  Words w{&b};
  w.Put(0, 0x0000FFFF);  // files before 2.6; the second word is not examined
  const std::int64_t cdr[10] = {kOldCdrBytes, 1, kGdr, 2, release, NETWORK_ENCODING, 3, 0, 0, 0};
  for (int i = 0; i < 10; ++i) w.Put(kCdr + 4 * i, cdr[i]);
  w.Put(kCdr + 40, -1);
  w.Put(kCdr + 44, -1);
  w.Text(kCdr + 48, "An old notice that runs to the end of the longer CDR");
  const std::int64_t gdr[15] = {60, 2, kVdr0, 0, kAdr0, junk ? kVdr0 : kEnd, 2, 2, 1, 0, 0, 0, 0, -1, -1};
  for (int i = 0; i < 15; ++i) w.Put(kGdr + 4 * i, gdr[i]);
  OldVdr(w, kVdr0, kVdr1, CDF_REAL8, 1, kVxr, 1, 0, 0, "EPOCH");
  OldVdr(w, kVdr1, junk ? kJunkLink : 0, CDF_INT4, -1, 0, 0, 1, 8, "fixed");
  const std::int64_t adr0[13] = {116, 4, kAdr1, kAedr0, 4, 0, 1, 0, 0, 0, 0, -1, -1};
  const std::int64_t adr1[13] = {116, 4, junk ? kJunkLink : 0, kAedr1, 3, 1, 1, 0, 0, 0, 0, -1, -1};
  for (int i = 0; i < 13; ++i) {
    w.Put(kAdr0 + 4 * i, adr0[i]);
    w.Put(kAdr1 + 4 * i, adr1[i]);
  }
  w.Text(kAdr0 + 52, "VALIDMIN");
  w.Text(kAdr1 + 52, "SCALEMAX");
  const std::int64_t aedr0[12] = {56, 5, junk ? kJunkLink : 0, 0, CDF_DOUBLE, 0, 1, 0, 0, 0, -1, -1};
  const std::int64_t aedr1[12] = {52, 5, 0, 1, CDF_INT4, 0, 1, 0, 0, 0, -1, -1};
  for (int i = 0; i < 12; ++i) {
    w.Put(kAedr0 + 4 * i, aedr0[i]);
    w.Put(kAedr1 + 4 * i, aedr1[i]);
  }
  w.Put(kAedr0 + 48, 0x3FF80000);  // 1.5 as a big-endian double: 3ff8000000000000
  w.Put(kAedr1 + 48, 100);
  const std::int64_t vxr[8] = {32, 6, 0, 1, 1, 0, 1, kVvr};
  for (int i = 0; i < 8; ++i) w.Put(kVxr + 4 * i, vxr[i]);
  w.Put(kVvr, 24);
  w.Put(kVvr + 4, 7);
  w.Put(kVvr + 8, 0x3FF00000);   // 1.0: 3ff0000000000000
  w.Put(kVvr + 16, 0x40000000);  // 2.0: 4000000000000000
  return b;
}

// The file after its first write access, written out from the tables: every
// correction pending at the release, then blocking factor, notice and stamp.
inline std::vector<unsigned char> CorrectedFile(std::int32_t release, bool junk) {
  std::vector<unsigned char> b = OldFile(release, junk);
  Words w{&b};
  w.Put(0, 0xCDF26002);
  w.Put(4, 0x0000FFFF);
  if (release < 1) {
    w.Put(kGdr + 20, kEnd);      // the end of the VVR, past every descriptor
    w.Put(kVdr1 + 8, 0);         // the last rVDR
    w.Put(kAdr1 + 8, 0);         // the last ADR
    w.Put(kAedr0 + 8, 0);        // the last (only) rEntry of "VALIDMIN"
    w.Put(kVdr0 + 12, CDF_EPOCH);   // "EPOCH" was CDF_REAL8
    w.Put(kAedr0 + 16, CDF_EPOCH);  // its "VALIDMIN" entry was CDF_DOUBLE; "SCALEMAX"'s CDF_INT4 stays
  }
  // The CDR of 304 bytes; its 16 bytes of rest a linked free record at 312.
  w.Put(kCdr, 304);
  // Each VDR: size 128, the bytes from NumElems (176) to the end moved to 48, the
  // last 128 bytes a free record. Free records are linked in offset order.
  for (std::int64_t v : {kVdr0, kVdr1}) {
    std::vector<unsigned char> tail(b.begin() + v + kOldNumElems, b.begin() + v + kOldVdrBytes);
    std::copy(tail.begin(), tail.end(), b.begin() + v + kNewNumElems);
    w.Put(v, 128);
  }
  const std::int64_t frees[3][3] = {{312, 16, kVdr0 + 128}, {kVdr0 + 128, 128, kVdr1 + 128}, {kVdr1 + 128, 128, 0}};
  std::int64_t prev = 0;
  for (const auto &f : frees) {
    w.Put(f[0], f[1]);
    w.Put(f[0] + 4, -1);
    w.Put(f[0] + 8, f[2]);
    w.Put(f[0] + 12, prev);
    prev = f[0];
  }
  w.Put(kGdr + 44, 312);  // the free chain's head
  w.Put(kAdr0 + 16, VARIABLE_SCOPE);  // was 4, assumed variable scope
  w.Put(kAdr1 + 16, GLOBAL_SCOPE);    // was 3, assumed global scope
  w.Put(kVdr1 + 60, 1);               // blocking factor of "fixed", in the new layout
  char notice[CDF_COPYRIGHT_LEN + 1] = {0};
  CDFcopyRight(notice);
  std::fill(b.begin() + kCdr + 48, b.begin() + kCdr + 304, 0);
  std::copy(notice, notice + std::strlen(notice), b.begin() + kCdr + 48);
  w.Put(kCdr + 12, 2);
  w.Put(kCdr + 16, 7);
  w.Put(kCdr + 36, 2);
  return b;
}

}  // namespace old_file
}  // namespace cdf::test
