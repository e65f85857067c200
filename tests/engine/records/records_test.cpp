// The record readers and writers of both generations, through the paged
// file, against byte tables written from the record layouts (record_fixture.h).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/engine/records/generations.h"

namespace cdf::test {
namespace {

// One fixed field: its selector and where it stands, from the format's tables
// (offset and width in the current generation, offset in the legacy one, where every
// field is 4 bytes; -1: the legacy record has no such field).
struct FieldRow {
  // Index into S::kRead and S::kWrite. A VDR, and an AEDR that is written, go through entry points
  // of their own instead.
  K kind;
  // Name in the byte table. It is finer than the kind: agredr and azedr share kAedr, rvdr and zvdr
  // share kVdr, and MoveField derives the z flag from it.
  const char *record;
  long selector;
  // Offsets count from the start of the record, not of the file. The GDR's end of file, for
  // example, is at 36 with 8 bytes in the current generation and at 20 with 4 bytes in the legacy
  // one.
  int offset64, width64, offset32;
};

// Reserved words and variable parts have no rows; bytes 36 to 43 of the current CDR, between flags
// and increment, are such a gap. The length of the name explains the place of the zVDR's dimension
// count: 84 + 256 = 340 in the current generation, 64 + 64 = 128 in the legacy one. A row added
// here is used by both the single-field read test and the field-by-field write test.
const FieldRow kFields[] = {
    {kCdr, "cdr", SEL_CDR_RECORD_SIZE, 0, 8, 0},      {kCdr, "cdr", SEL_CDR_RECORD_TYPE, 8, 4, 4},
    {kCdr, "cdr", SEL_CDR_GDR_OFFSET, 12, 8, 8},      {kCdr, "cdr", SEL_CDR_VERSION, 20, 4, 12},
    {kCdr, "cdr", SEL_CDR_RELEASE, 24, 4, 16},        {kCdr, "cdr", SEL_CDR_ENCODING, 28, 4, 20},
    {kCdr, "cdr", SEL_CDR_FLAGS, 32, 4, 24},          {kCdr, "cdr", SEL_CDR_INCREMENT, 44, 4, 36},
    {kGdr, "gdr", SEL_GDR_RECORD_SIZE, 0, 8, 0},      {kGdr, "gdr", SEL_GDR_RECORD_TYPE, 8, 4, 4},
    {kGdr, "gdr", SEL_GDR_RVDR_HEAD, 12, 8, 8},       {kGdr, "gdr", SEL_GDR_ZVDR_HEAD, 20, 8, 12},
    {kGdr, "gdr", SEL_GDR_ADR_HEAD, 28, 8, 16},       {kGdr, "gdr", SEL_GDR_EOF, 36, 8, 20},
    {kGdr, "gdr", SEL_GDR_NUM_RVARS, 44, 4, 24},      {kGdr, "gdr", SEL_GDR_NUM_ATTRS, 48, 4, 28},
    {kGdr, "gdr", SEL_GDR_RMAX_REC, 52, 4, 32},       {kGdr, "gdr", SEL_GDR_RNUM_DIMS, 56, 4, 36},
    {kGdr, "gdr", SEL_GDR_NUM_ZVARS, 60, 4, 40},      {kGdr, "gdr", SEL_GDR_UIR_HEAD, 64, 8, 44},
    {kGdr, "gdr", SEL_GDR_LEAPSECOND_LAST_UPDATED, 76, 4, -1},
    {kAdr, "adr", SEL_ADR_RECORD_SIZE, 0, 8, 0},      {kAdr, "adr", SEL_ADR_RECORD_TYPE, 8, 4, 4},
    {kAdr, "adr", SEL_ADR_NEXT_ADR, 12, 8, 8},        {kAdr, "adr", SEL_ADR_GR_EDR_HEAD, 20, 8, 12},
    {kAdr, "adr", SEL_ADR_SCOPE, 28, 4, 16},          {kAdr, "adr", SEL_ADR_NUM, 32, 4, 20},
    {kAdr, "adr", SEL_ADR_NUM_GR_ENTRIES, 36, 4, 24}, {kAdr, "adr", SEL_ADR_MAX_GR_ENTRY, 40, 4, 28},
    {kAdr, "adr", SEL_ADR_Z_EDR_HEAD, 48, 8, 36},     {kAdr, "adr", SEL_ADR_NUM_Z_ENTRIES, 56, 4, 40},
    {kAdr, "adr", SEL_ADR_MAX_Z_ENTRY, 60, 4, 44},
    {kAedr, "azedr", SEL_AEDR_RECORD_SIZE, 0, 8, 0},  {kAedr, "azedr", SEL_AEDR_RECORD_TYPE, 8, 4, 4},
    {kAedr, "azedr", SEL_AEDR_NEXT_AEDR, 12, 8, 8},   {kAedr, "azedr", SEL_AEDR_ATTR_NUM, 20, 4, 12},
    {kAedr, "azedr", SEL_AEDR_DATA_TYPE, 24, 4, 16},  {kAedr, "azedr", SEL_AEDR_NUM, 28, 4, 20},
    {kAedr, "azedr", SEL_AEDR_NUM_ELEMS, 32, 4, 24},  {kAedr, "azedr", SEL_AEDR_NUM_STRINGS, 36, 4, 28},
    {kAedr, "agredr", SEL_AEDR_RECORD_SIZE, 0, 8, 0}, {kAedr, "agredr", SEL_AEDR_RECORD_TYPE, 8, 4, 4},
    {kAedr, "agredr", SEL_AEDR_DATA_TYPE, 24, 4, 16}, {kAedr, "agredr", SEL_AEDR_NUM_ELEMS, 32, 4, 24},
    {kVdr, "zvdr", SEL_VDR_RECORD_SIZE, 0, 8, 0},     {kVdr, "zvdr", SEL_VDR_RECORD_TYPE, 8, 4, 4},
    {kVdr, "zvdr", SEL_VDR_NEXT_VDR, 12, 8, 8},       {kVdr, "zvdr", SEL_VDR_DATA_TYPE, 20, 4, 12},
    {kVdr, "zvdr", SEL_VDR_MAX_REC, 24, 4, 16},       {kVdr, "zvdr", SEL_VDR_VXR_HEAD, 28, 8, 20},
    {kVdr, "zvdr", SEL_VDR_VXR_TAIL, 36, 8, 24},      {kVdr, "zvdr", SEL_VDR_FLAGS, 44, 4, 28},
    {kVdr, "zvdr", SEL_VDR_SPARSE_RECORDS, 48, 4, 32}, {kVdr, "zvdr", SEL_VDR_NUM_ELEMS, 64, 4, 48},
    {kVdr, "zvdr", SEL_VDR_NUM, 68, 4, 52},           {kVdr, "zvdr", SEL_VDR_CPR_SPR_OFFSET, 72, 8, 56},
    {kVdr, "zvdr", SEL_VDR_BLOCKING_FACTOR, 80, 4, 60}, {kVdr, "zvdr", SEL_VDR_ZNUM_DIMS, 340, 4, 128},
    {kVdr, "rvdr", SEL_VDR_RECORD_SIZE, 0, 8, 0},     {kVdr, "rvdr", SEL_VDR_RECORD_TYPE, 8, 4, 4},
    {kVdr, "rvdr", SEL_VDR_DATA_TYPE, 20, 4, 12},     {kVdr, "rvdr", SEL_VDR_MAX_REC, 24, 4, 16},
    {kVdr, "rvdr", SEL_VDR_VXR_HEAD, 28, 8, 20},      {kVdr, "rvdr", SEL_VDR_VXR_TAIL, 36, 8, 24},
    {kVdr, "rvdr", SEL_VDR_FLAGS, 44, 4, 28},         {kVdr, "rvdr", SEL_VDR_NUM_ELEMS, 64, 4, 48},
    {kVdr, "rvdr", SEL_VDR_CPR_SPR_OFFSET, 72, 8, 56},
    {kVxr, "vxr", SEL_VXR_RECORD_SIZE, 0, 8, 0},      {kVxr, "vxr", SEL_VXR_RECORD_TYPE, 8, 4, 4},
    {kVxr, "vxr", SEL_VXR_NEXT_VXR, 12, 8, 8},        {kVxr, "vxr", SEL_VXR_NUM_ENTRIES, 20, 4, 12},
    {kVxr, "vxr", SEL_VXR_NUM_USED_ENTRIES, 24, 4, 16},
    {kVvr, "vvr", SEL_VVR_RECORD_SIZE, 0, 8, 0},      {kVvr, "vvr", SEL_VVR_RECORD_TYPE, 8, 4, 4},
    {kUir, "uir", SEL_UIR_RECORD_SIZE, 0, 8, 0},      {kUir, "uir", SEL_UIR_RECORD_TYPE, 8, 4, 4},
    {kUir, "uir", SEL_UIR_NEXT_UIR, 12, 8, 8},        {kUir, "uir", SEL_UIR_PREV_UIR, 20, 8, 12},
    {kCcr, "ccr", SEL_CCR_RECORD_SIZE, 0, 8, 0},      {kCcr, "ccr", SEL_CCR_RECORD_TYPE, 8, 4, 4},
    {kCcr, "ccr", SEL_CCR_CPR_OFFSET, 12, 8, 8},      {kCcr, "ccr", SEL_CCR_USIZE, 20, 8, 12},
    {kCcr, "ccr", SEL_CCR_RESERVED_A, 28, 4, 16},
    {kCpr, "cpr", SEL_CPR_RECORD_SIZE, 0, 8, 0},      {kCpr, "cpr", SEL_CPR_RECORD_TYPE, 8, 4, 4},
    {kCpr, "cpr", SEL_CPR_COMPRESSION_TYPE, 12, 4, 8}, {kCpr, "cpr", SEL_CPR_RESERVED_A, 16, 4, 12},
    {kCpr, "cpr", SEL_CPR_NUM_PARMS, 20, 4, 16},      {kCpr, "cpr", SEL_CPR_PARM_1, 24, 4, 20},
    {kSpr, "spr", SEL_SPR_RECORD_SIZE, 0, 8, 0},      {kSpr, "spr", SEL_SPR_RECORD_TYPE, 8, 4, 4},
    {kSpr, "spr", SEL_SPR_SPARSE_ARRAYS_TYPE, 12, 4, 8}, {kSpr, "spr", SEL_SPR_RESERVED_A, 16, 4, 12},
    {kSpr, "spr", SEL_SPR_NUM_PARMS, 20, 4, 16},      {kSpr, "spr", SEL_SPR_PARM_1, 24, 4, 20},
    {kCvvr, "cvvr", SEL_CVVR_RECORD_SIZE, 0, 8, 0},   {kCvvr, "cvvr", SEL_CVVR_RECORD_TYPE, 8, 4, 4},
    {kCvvr, "cvvr", SEL_CVVR_RESERVED_A, 12, 4, 8},   {kCvvr, "cvvr", SEL_CVVR_CSIZE, 16, 8, 12},
};

// Gives -1 for a field that the generation lacks, so a caller must test the result before adding
// it to a record's offset.
template <class S>
int OffsetOf(const FieldRow &row) {
  return S::kWide ? row.offset64 : row.offset32;
}
// Decides which variable the untyped pointer must name: 8 needs a std::int64_t, 4 a std::int32_t.
// With the wrong one the library would run past a narrow variable or fill only half of a wide one.
template <class S>
int WidthOf(const FieldRow &row) {
  return S::kWide ? row.width64 : 4;
}

// Reads or writes one field of a row through its named entry point.
template <class S>
CDFstatus MoveField(PagedFile *file, OpenCDF *cdf, const FieldRow &row, bool write, long selector, void *ptr) {
  // Only kind and record are taken from the row. The selector passed on is the argument, not
  // row.selector.
  const std::int64_t at = Rec(S::Table(), row.record).offset;
  // The VDR calls also take the open CDF and the z flag, because the dimension count of an
  // rVariable stands in the GDR and that of a zVariable in its own record.
  if (row.kind == kVdr) {
    const int z = std::strcmp(row.record, "zvdr") == 0;
    return (write ? S::kWriteVdr : S::kReadVdr)(cdf, file, at, z, selector, ptr, SEL_END);
  }
  // Only the writer of the AEDR takes the open CDF. Reads fall through to the plain table below.
  if (row.kind == kAedr && write) return S::kWriteAedr(cdf, file, at, selector, ptr, SEL_END);
  return (write ? S::kWrite : S::kRead)[row.kind](file, at, selector, ptr, SEL_END);
}

// The images of the fixture's records, built from the values the tables were made of.
template <class S>
struct Images {
  typename S::CDR cdr{};
  typename S::GDR gdr{};
  typename S::VDR rvdr{}, zvdr{};
  typename S::ADR adr{};
  typename S::AEDR agredr{}, azedr{};
  typename S::VXR vxr{};
  typename S::VVR vvr{};
  typename S::CPR cpr{};
  typename S::SPR spr{};
  typename S::UIR uir{};
  typename S::CVVR cvvr{};
  typename S::CCR ccr{};
  // The 256 bytes of the record plus one for a terminating NUL. The array is zero behind the text,
  // which matches the NUL padding in the file.
  char notice[257] = "Common Data Format test notice";
  // Pads and values are kept outside the images because the library takes them through a second
  // pointer after the one to the record.
  double rPad = 1.5;
  // No terminator is needed: the zVDR has 4 elements, so 4 bytes are moved, the two NULs included.
  // The same holds for zValue with its 5 elements.
  char zPad[4] = {'a', 'b', 0, 0};
  // Two 4-byte integers for the element count 2 of the agredr. The table holds them as 07000000
  // feffffff, in the host's order, unlike the big-endian fields around them.
  std::int32_t grValue[2] = {7, -2};
  char zValue[5] = {'A', 'B', 0, 0, 0};

  Images() {
    // Narrowed to 32 bits so that the same braced lists can fill the structs of both generations;
    // a 64-bit variable would not be accepted for a 32-bit member. The fixture's offsets all stay
    // below 2000.
    auto at = [](const char *name) { return static_cast<std::int32_t>(Rec(S::Table(), name).offset); };
    auto size = [](const char *name) { return static_cast<std::int32_t>(Rec(S::Table(), name).size); };
    // Each list follows the member order of its struct, reserved words included, so a member that
    // is moved there needs the same change here.
    cdr = {size("cdr"), 1, at("gdr"), S::kVersion, S::kRelease, 6, 3, 0, 0, 2, -1, -1};
    // The end of file is derived from the last record, the CCR: 1893 + 32 = 1925 in the current
    // generation and 1145 + 20 = 1165 in the legacy one. Where the current GDR has its leap-second
    // field, the legacy table holds -1.
    gdr = {size("gdr"), 2, at("rvdr"), at("zvdr"), at("adr"), at("ccr") + size("ccr"), 1, 1, 4, 2, 1, at("uir"),
           0, S::kWide ? 20170101 : -1, -1, {3, 4}};
    // Head and tail both name the only VXR. The two variances match the dimension count 2 in the
    // GDR, as the record has no count of its own.
    rvdr = {size("rvdr"), 3, 0, 45, 4, at("vxr"), at("vxr"), 3, 0, 0, -1, -1, 1, 0, -1, 0, "rVar", 0, {}, {-1, 0}};
    // A variable without records: its maximum record is -1, and head and tail are 0. The count 3,
    // the sizes and the variances all stand in the record.
    zvdr = {size("zvdr"), 8, 0, 51, -1, 0, 0, 2, 0, 0, -1, -1, 4, 0, -1, 0, "zVar", 3, {2, 3, 5}, {-1, -1, 0}};
    adr = {size("adr"), 4, 0, at("agredr"), 1, 0, 1, 0, 0, at("azedr"), 1, 3, -1, "attr"};
    agredr = {size("agredr"), 5, 0, 0, 4, 0, 2, 0, 0, 0, -1, -1};
    azedr = {size("azedr"), 9, 0, 0, 51, 3, 5, 1, 0, 0, -1, -1};
    // One of the seven slots is in use, for records 0..4 in the VVR. The other six hold -1 in all
    // three arrays, and these are compared too.
    vxr = {size("vxr"), 6, 0, 7, 1, {0, -1, -1, -1, -1, -1, -1}, {4, -1, -1, -1, -1, -1, -1},
           {at("vvr"), -1, -1, -1, -1, -1, -1}};
    vvr = {size("vvr"), 7};
    cpr = {size("cpr"), 11, 5, 0, 1, {6}};
    spr = {size("spr"), 12, 1, 0, 1, {0}};
    uir = {size("uir"), -1, 0, 0};
    // The 4 is the compressed size, the length of the body that WriteRaw copies from the table.
    cvvr = {size("cvvr"), 13, 0, 4};
    ccr = {size("ccr"), 10, at("cpr"), 1000, 0};
  }
};

// Holds the reference bytes and the matching structs of one generation. gtest makes a new object
// for each test, so nothing that one test changes reaches the next.
template <class S>
class RecordsTest : public ::testing::Test {
 protected:
  std::vector<unsigned char> image_ = FileImage(S::Table(), S::kMagic);
  Images<S> expected_;

  // Writes the prefix and the bodies that no selector reaches (values of the VVR and CVVR).
  void WriteRaw(PagedFile *file) {
    ASSERT_EQ(0, S::Seek(file, 0));
    // Put reports items, not bytes: the 8 bytes of the prefix count as one.
    ASSERT_EQ(1u, S::Put(file, image_.data(), 8));
    // Only the last four bytes of the CVVR are put here. The 40 value bytes of the VVR are zero in
    // the table and no step writes them, so the gap left for them must read as zero in the
    // finished file.
    const RecordBytes &cvvr = Rec(S::Table(), "cvvr");
    const std::int64_t body = cvvr.offset + cvvr.size - 4;
    ASSERT_EQ(0, S::Seek(file, body));
    ASSERT_EQ(1u, S::Put(file, image_.data() + body, 4));
  }

  // Reads (write false) or writes every record of the fixture whole, with its text,
  // pad or value, between `cdf`'s file and `e`.
  static void MoveAllWhole(TestCdf &cdf, Images<S> &e, bool write) {
    auto at = [](const char *name) { return Rec(S::Table(), name).offset; };
    PagedFile *f = cdf.file();
    OpenCDF *c = cdf.cdf();
    // One body serves both directions, so reads and writes cover the same records with the same
    // buffers.
    const auto &plain = write ? S::kWrite : S::kRead;
    const VdrFn vdr = write ? S::kWriteVdr : S::kReadVdr;
    // The writer takes the open CDF as its first argument and the reader does not, so one function
    // pointer for both, as for the VDR above, is not possible.
    auto aedr = [&](const char *name, auto *image, void *value) {
      return write ? S::kWriteAedr(c, f, at(name), SEL_WHOLE_RECORD, image, value, SEL_END)
                   : S::kRead[kAedr](f, at(name), SEL_WHOLE_RECORD, image, value, SEL_END);
    };
    // A failed ASSERT leaves only this function. The calling test goes on and may report further
    // differences that follow from the first one.
    ASSERT_EQ(CDF_OK, plain[kCdr](f, at("cdr"), SEL_WHOLE_RECORD, &e.cdr, e.notice, SEL_END));
    ASSERT_EQ(CDF_OK, plain[kGdr](f, at("gdr"), SEL_WHOLE_RECORD, &e.gdr, SEL_END));
    // Comes after the GDR, which holds the dimension count for the rVDR's variances. When writing,
    // that count must already be in the file.
    ASSERT_EQ(CDF_OK, vdr(c, f, at("rvdr"), 0, SEL_WHOLE_RECORD, &e.rvdr, &e.rPad, SEL_END));
    ASSERT_EQ(CDF_OK, vdr(c, f, at("zvdr"), 1, SEL_WHOLE_RECORD, &e.zvdr, e.zPad, SEL_END));
    ASSERT_EQ(CDF_OK, plain[kAdr](f, at("adr"), SEL_WHOLE_RECORD, &e.adr, SEL_END));
    ASSERT_EQ(CDF_OK, aedr("agredr", &e.agredr, e.grValue));
    ASSERT_EQ(CDF_OK, aedr("azedr", &e.azedr, e.zValue));
    ASSERT_EQ(CDF_OK, plain[kVxr](f, at("vxr"), SEL_WHOLE_RECORD, &e.vxr, SEL_END));
    ASSERT_EQ(CDF_OK, plain[kVvr](f, at("vvr"), SEL_WHOLE_RECORD, &e.vvr, SEL_END));
    ASSERT_EQ(CDF_OK, plain[kCpr](f, at("cpr"), SEL_WHOLE_RECORD, &e.cpr, SEL_END));
    ASSERT_EQ(CDF_OK, plain[kSpr](f, at("spr"), SEL_WHOLE_RECORD, &e.spr, SEL_END));
    ASSERT_EQ(CDF_OK, plain[kUir](f, at("uir"), SEL_WHOLE_RECORD, &e.uir, SEL_END));
    ASSERT_EQ(CDF_OK, plain[kCvvr](f, at("cvvr"), SEL_WHOLE_RECORD, &e.cvvr, SEL_END));
    ASSERT_EQ(CDF_OK, plain[kCcr](f, at("ccr"), SEL_WHOLE_RECORD, &e.ccr, SEL_END));
  }

  // Writes the prefix, the raw bodies and every record whole from `images` into `file`.
  void WriteWhole(const TempFile &file, Images<S> &images) {
    // The destructor closes the paged file on return, so the pages are written before a caller
    // reads the file back through Bytes().
    TestCdf cdf(file.path(), "w+", S::kWide);
    WriteRaw(cdf.file());
    MoveAllWhole(cdf, images, true);
  }

  // Compares a written file with the table, naming the first record that differs.
  void ExpectFileIsTheTable(const TempFile &file) {
    const std::vector<unsigned char> written = file.Bytes();
    // Sizes are compared first because Hex stops at the end of its bytes. A short file would
    // otherwise show up only as cut-off text in one of the last records.
    ASSERT_EQ(image_.size(), written.size());
    EXPECT_EQ(Hex(image_, 0, 8), Hex(written, 0, 8)) << "prefix";
    for (const RecordBytes &r : S::Table())
      EXPECT_EQ(Hex(image_, r.offset, r.size), Hex(written, r.offset, r.size)) << r.name;
  }
};

TYPED_TEST_SUITE(RecordsTest, Generations);

// Reads each field alone and compares it with BigEndianAt, which decodes the same bytes without
// the library.
TYPED_TEST(RecordsTest, SingleFieldsReadFromTheirPositions) {
  using S = TypeParam;
  TempFile file(this->image_);
  TestCdf cdf(file.path(), "r", S::kWide);
  for (const FieldRow &row : kFields) {
    SCOPED_TRACE(std::string(row.record) + " selector " + std::to_string(row.selector));
    // A marker value, so that a call which returns CDF_OK without storing anything fails the
    // comparison.
    std::int64_t wide = 0x5555;
    std::int32_t narrow = 0x5555;
    void *ptr = WidthOf<S>(row) == 8 ? static_cast<void *>(&wide) : static_cast<void *>(&narrow);
    const CDFstatus status = MoveField<S>(cdf.file(), cdf.cdf(), row, false, row.selector, ptr);
    // Among the rows only the leap-second field has no legacy offset. Its width counts as 4 there,
    // so the call still gets a valid pointer and has to refuse the selector itself.
    if (OffsetOf<S>(row) < 0) {
      EXPECT_EQ(CDF_INTERNAL_ERROR, status);  // no such field in this generation
      continue;
    }
    ASSERT_EQ(CDF_OK, status);
    // Widened with its sign, as BigEndianAt does for 4 bytes. A stored ffffffff, such as the
    // zVDR's maximum record, is -1 on both sides.
    const std::int64_t got = WidthOf<S>(row) == 8 ? wide : narrow;
    EXPECT_EQ(BigEndianAt(this->image_, Rec(S::Table(), row.record).offset + OffsetOf<S>(row), WidthOf<S>(row)), got);
  }
}

TYPED_TEST(RecordsTest, VariablePartsReadBySelector) {
  using S = TypeParam;
  TempFile file(this->image_);
  TestCdf cdf(file.path(), "r", S::kWide);
  auto at = [](const char *name) { return Rec(S::Table(), name).offset; };
  PagedFile *f = cdf.file();
  char text[257];
  // Filled with x so that the end of each string has to come from the reader. Index 256 is the
  // byte behind a notice of full length.
  std::memset(text, 'x', sizeof text);
  ASSERT_EQ(CDF_OK, S::kRead[kCdr](f, at("cdr"), SEL_CDR_COPYRIGHT, text, SEL_END));
  EXPECT_STREQ("Common Data Format test notice", text);
  EXPECT_EQ(0, text[256]);
  ASSERT_EQ(CDF_OK, S::kRead[kAdr](f, at("adr"), SEL_ADR_NAME, text, SEL_END));
  EXPECT_STREQ("attr", text);
  // Ten elements leave room to spare, as the fixture has 2 dimensions for rVariables and 3 for the
  // zVariable.
  std::int32_t sizes[10] = {}, varys[10] = {};
  ASSERT_EQ(CDF_OK, S::kRead[kGdr](f, at("gdr"), SEL_GDR_RDIM_SIZES, sizes, SEL_END));
  EXPECT_EQ(3, sizes[0]);
  EXPECT_EQ(4, sizes[1]);
  // rVDR: the variances follow the name, their count is the GDR's; then the pad.
  double pad = 0;
  // Three selector and pointer pairs in one call. The pad's place depends on the count: with 2
  // variances it stands at 340 + 2 * 4 = 348 in the current generation and at 128 + 2 * 4 = 136 in
  // the legacy one.
  ASSERT_EQ(CDF_OK, S::kReadVdr(cdf.cdf(), f, at("rvdr"), 0, SEL_VDR_NAME, text, SEL_VDR_DIM_VARYS, varys,
                                SEL_VDR_PAD_VALUE, &pad, SEL_END));
  EXPECT_STREQ("rVar", text);
  EXPECT_EQ(-1, varys[0]);
  EXPECT_EQ(0, varys[1]);
  EXPECT_EQ(1.5, pad);
  char zPad[4] = {'q', 'q', 'q', 'q'};
  // Here the count is the record's own. Sizes and variances of 3 dimensions put the pad at 344 +
  // 12 + 12 = 368 in the current generation and at 132 + 12 + 12 = 156 in the legacy one.
  ASSERT_EQ(CDF_OK, S::kReadVdr(cdf.cdf(), f, at("zvdr"), 1, SEL_VDR_ZDIM_SIZES, sizes, SEL_VDR_DIM_VARYS, varys,
                                SEL_VDR_PAD_VALUE, zPad, SEL_END));
  EXPECT_EQ((std::vector<int>{2, 3, 5}), (std::vector<int>{sizes[0], sizes[1], sizes[2]}));
  EXPECT_EQ((std::vector<int>{-1, -1, 0}), (std::vector<int>{varys[0], varys[1], varys[2]}));
  // Compared with memcmp because the two NULs belong to the pad. A string comparison would stop
  // before them and miss a q left in place.
  EXPECT_EQ(0, std::memcmp(zPad, "ab\0\0", 4));
  std::int32_t ints[2] = {};
  ASSERT_EQ(CDF_OK, S::kRead[kAedr](f, at("agredr"), SEL_AEDR_VALUE, ints, SEL_END));
  EXPECT_EQ(7, ints[0]);
  EXPECT_EQ(-2, ints[1]);
  // The VXR has seven slots, so index 6 is the last one read, unused and therefore -1.
  std::int32_t first[10] = {}, last[10] = {};
  ASSERT_EQ(CDF_OK, S::kRead[kVxr](f, at("vxr"), SEL_VXR_FIRST_RECS, first, SEL_VXR_LAST_RECS, last, SEL_END));
  EXPECT_EQ(0, first[0]);
  EXPECT_EQ(-1, first[6]);
  EXPECT_EQ(4, last[0]);
  // Offsets are 8 bytes each in the current generation and 4 in the legacy one, so the buffer's
  // element type has to change with it.
  if constexpr (S::kWide) {
    std::int64_t offsets[10] = {};
    ASSERT_EQ(CDF_OK, S::kRead[kVxr](f, at("vxr"), SEL_VXR_OFFSETS, offsets, SEL_END));
    EXPECT_EQ(at("vvr"), offsets[0]);
    EXPECT_EQ(-1, offsets[6]);
  } else {
    std::int32_t offsets[10] = {};
    ASSERT_EQ(CDF_OK, S::kRead[kVxr](f, at("vxr"), SEL_VXR_OFFSETS, offsets, SEL_END));
    EXPECT_EQ(at("vvr"), offsets[0]);
    EXPECT_EQ(-1, offsets[6]);
  }
}

// Images hold padding, so a read is checked by what it gives back: the images read
// from the table, written whole into a new file, must reproduce the table (the
// writers are checked against the table on their own below), and a few fields are
// checked directly.
TYPED_TEST(RecordsTest, WholeRecordsReadBackIntoTheTable) {
  using S = TypeParam;
  // The second file starts empty and receives what was read from the first.
  TempFile source(this->image_), copy;
  auto at = [](const char *name) { return Rec(S::Table(), name).offset; };
  Images<S> got;
  // The constructor has just filled in the expected values. They are cleared so that only what the
  // reader stores can pass the checks below.
  std::memset(static_cast<void *>(&got), 0, sizeof got);  // nothing of the expected values
  {
    // The inner scope closes this CDF before WriteWhole opens another. TestCdf makes itself the
    // current CDF of CDFlib and its destructor clears that selection, so two of them should not be
    // alive at once.
    TestCdf cdf(source.path(), "r", S::kWide);
    this->MoveAllWhole(cdf, got, false);
  }
  EXPECT_EQ(at("gdr"), got.cdr.gdrOffset);
  EXPECT_EQ(S::kVersion, got.cdr.version);
  EXPECT_EQ(this->expected_.gdr.eof, got.gdr.eof);
  EXPECT_EQ(4, got.gdr.rDimSizes[1]);
  EXPECT_STREQ("zVar", got.zvdr.name);
  EXPECT_EQ(5, got.zvdr.zDimSizes[2]);
  EXPECT_EQ(1.5, got.rPad);
  EXPECT_EQ(at("vvr"), got.vxr.offsets[0]);
  EXPECT_EQ(-1, got.uir.recordType);
  this->WriteWhole(copy, got);
  this->ExpectFileIsTheTable(copy);
}

TYPED_TEST(RecordsTest, WholeRecordWritesProduceTheTable) {
  TempFile file;
  // A copy, because WriteWhole takes its images as non-const: MoveAllWhole uses the same parameter
  // to read into.
  Images<TypeParam> e = this->expected_;
  this->WriteWhole(file, e);
  this->ExpectFileIsTheTable(file);
}

// Builds the file without whole-record calls, in three steps: the fixed fields, the reserved
// words, and the variable parts whose lengths depend on the counts stored before.
TYPED_TEST(RecordsTest, FieldByFieldWritesProduceTheTable) {
  using S = TypeParam;
  TempFile file;
  {
    // This scope ends before the comparison, since the file is complete on disk only after the
    // destructor has closed it.
    TestCdf cdf(file.path(), "w+", S::kWide);
    PagedFile *f = cdf.file();
    this->WriteRaw(f);
    // Every fixed field alone, the value taken from the table; counts come first, so
    // the variable parts below find them in the file.
    for (const FieldRow &row : kFields) {
      // A field that the generation lacks is left out here; the refusal of its selector is checked
      // when reading.
      if (OffsetOf<S>(row) < 0) continue;
      SCOPED_TRACE(std::string(row.record) + " selector " + std::to_string(row.selector));
      const std::int64_t value =
          BigEndianAt(this->image_, Rec(S::Table(), row.record).offset + OffsetOf<S>(row), WidthOf<S>(row));
      std::int64_t wide = value;
      // Loses nothing where it is used, as the value then came from only 4 bytes of the table.
      std::int32_t narrow = static_cast<std::int32_t>(value);
      void *ptr = WidthOf<S>(row) == 8 ? static_cast<void *>(&wide) : static_cast<void *>(&narrow);
      ASSERT_EQ(CDF_OK, MoveField<S>(f, cdf.cdf(), row, true, row.selector, ptr));
    }
    // The fields of the fixture that the rows above leave out.
    auto at = [](const char *name) { return Rec(S::Table(), name).offset; };
    Images<S> e = this->expected_;
    // Writes a value given by the caller instead of one from the table. MoveField looks only at
    // the row's kind and record, so the offsets and width in this row are fillers.
    auto word = [&](const char *rec, K kind, long sel, std::int64_t v) {
      const FieldRow row{kind, rec, sel, 0, 8, 0};
      std::int64_t wide = v;
      std::int32_t narrow = static_cast<std::int32_t>(v);
      // These next links are the 8-byte fields known here, and only in the current generation.
      // Another wide selector used with word must be added, or the writer would read 8 bytes from
      // the 4-byte variable.
      const bool eight = S::kWide && (sel == SEL_VDR_NEXT_VDR || sel == SEL_AEDR_NEXT_AEDR);
      return MoveField<S>(f, cdf.cdf(), row, true, sel, eight ? static_cast<void *>(&wide) : static_cast<void *>(&narrow));
    };
    ASSERT_EQ(CDF_OK, word("rvdr", kVdr, SEL_VDR_NEXT_VDR, 0));
    ASSERT_EQ(CDF_OK, word("rvdr", kVdr, SEL_VDR_NUM, 0));
    ASSERT_EQ(CDF_OK, word("rvdr", kVdr, SEL_VDR_SPARSE_RECORDS, 0));
    ASSERT_EQ(CDF_OK, word("rvdr", kVdr, SEL_VDR_BLOCKING_FACTOR, 0));
    ASSERT_EQ(CDF_OK, word("agredr", kAedr, SEL_AEDR_ATTR_NUM, 0));
    ASSERT_EQ(CDF_OK, word("agredr", kAedr, SEL_AEDR_NUM, 0));
    ASSERT_EQ(CDF_OK, word("agredr", kAedr, SEL_AEDR_NUM_STRINGS, 0));
    // Reserved words: written by whole records only; the table holds 0 or -1 there.
    for (const char *rec : {"cdr", "gdr", "adr", "agredr", "azedr", "rvdr", "zvdr"}) {
      const RecordBytes &r = Rec(S::Table(), rec);
      // The first 96 bytes take in the fixed part of each of the seven records up to the name or
      // value, and the size test stops at shorter records such as the 64-byte agredr.
      for (std::size_t i = 0; i < 96 && i < r.size; ++i)
        if (this->image_[r.offset + i] == 0xff) {
          // Every 0xff byte in the range is copied, also in fields written above, which only get
          // the table's own value again. In the current rVDR this fills the reserved bytes 56 to
          // 63.
          ASSERT_EQ(0, S::Seek(f, r.offset + static_cast<std::int64_t>(i)));
          ASSERT_EQ(1u, S::Put(f, &this->image_[r.offset + i], 1));
        }
    }
    PagedFile *ff = f;
    ASSERT_EQ(CDF_OK, S::kWrite[kCdr](ff, at("cdr"), SEL_CDR_COPYRIGHT, e.notice, SEL_END));
    ASSERT_EQ(CDF_OK, S::kWrite[kGdr](ff, at("gdr"), SEL_GDR_RDIM_SIZES, e.gdr.rDimSizes, SEL_END));
    ASSERT_EQ(CDF_OK, S::kWrite[kAdr](ff, at("adr"), SEL_ADR_NAME, e.adr.name, SEL_END));
    // The GDR's dimension count was stored by its row, so the variances can be sized and the pad
    // placed behind them.
    ASSERT_EQ(CDF_OK, S::kWriteVdr(cdf.cdf(), ff, at("rvdr"), 0, SEL_VDR_NAME, e.rvdr.name, SEL_VDR_DIM_VARYS,
                                   e.rvdr.dimVarys, SEL_VDR_PAD_VALUE, &e.rPad, SEL_END));
    // The rows have already stored the dimension count 3, which both arrays need and which fixes
    // where the pad goes.
    ASSERT_EQ(CDF_OK, S::kWriteVdr(cdf.cdf(), ff, at("zvdr"), 1, SEL_VDR_NAME, e.zvdr.name, SEL_VDR_ZDIM_SIZES,
                                   e.zvdr.zDimSizes, SEL_VDR_DIM_VARYS, e.zvdr.dimVarys, SEL_VDR_PAD_VALUE, e.zPad,
                                   SEL_END));
    // The length of the value follows from the data type and element count stored above: 2
    // integers make 8 bytes here, and the azedr below has 5 characters.
    ASSERT_EQ(CDF_OK, S::kWriteAedr(cdf.cdf(), ff, at("agredr"), SEL_AEDR_VALUE, e.grValue, SEL_END));
    ASSERT_EQ(CDF_OK, S::kWriteAedr(cdf.cdf(), ff, at("azedr"), SEL_AEDR_VALUE, e.zValue, SEL_END));
    // The arrays are written over all seven slots that the stored slot count allows, so the -1 of
    // the unused ones reaches the file as well.
    ASSERT_EQ(CDF_OK, S::kWrite[kVxr](ff, at("vxr"), SEL_VXR_FIRST_RECS, e.vxr.firstRecs, SEL_VXR_LAST_RECS,
                                      e.vxr.lastRecs, SEL_VXR_OFFSETS, e.vxr.offsets, SEL_END));
  }
  this->ExpectFileIsTheTable(file);
}

}  // namespace
}  // namespace cdf::test
