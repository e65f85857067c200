// The variable routines through the host stand-in: CDF_VARCREATE (types, kinds,
// dimensions and variances in both majorities), CDF_VARINQ, CDF_VARNUM, and the
// rename and delete that the library does not offer yet. What the module made is
// read back with CDFlib after the file is closed.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/module/vars_attrs_fixture.h"

namespace cdfzem_test {
namespace {

// The helpers go to CDFlib directly, so what the module wrote is not judged by the module's own
// inquiry. The tests call z_facts and num_zvars only after close(handle), when the file is
// complete on disk. Paths are given without the extension: "made" is the file made.cdf.
class Variables : public VarsAttrsTest {
 protected:
  // A file made with CDFlib: no rDimensions, the given majority, one zVariable of
  // `sizes` (file order) and `varys`, CDF_INT2.
  static void make_file(const std::string &path, long majority, const std::vector<long> &sizes,
                        const std::vector<long> &varys) {
    // The ASSERTs below leave only make_file; the calling test records the failure and goes on.
    CDFid id = nullptr;
    long none[1] = {0}, number = -1;
    // CallCDFlib takes a variable argument list that ends with FN_END. The compiler converts
    // nothing to long there, hence 0L, 1L and the cast of sizes.size(); a plain int in such a
    // place would be read with the wrong width.
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_CDF, path.c_str(), 0L, none, &id, FN_PUT, IT_CDF_MAJORITY, majority, FN_END),
              CDF_OK);
    // Copies, because the parameters are const and the library is given plain pointers. They are
    // filled up with zeros to CDF_MAX_DIMS, but the count passed is that of the original list: {5,
    // 7} is handed over as 2 dimensions.
    std::vector<long> s = sizes, v = varys;
    s.resize(CDF_MAX_DIMS);
    v.resize(CDF_MAX_DIMS);
    // No item selects id here or in the close below. Both calls work on the library's current
    // file, which is the one just created, so no other file may be opened in between.
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ZVAR, "V", CDF_INT2, 1L, static_cast<long>(sizes.size()), s.data(), VARY,
                         v.data(), &number, FN_END),
              CDF_OK);
    ASSERT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
  }
  // The arrays have room for CDF_MAX_DIMS entries since the library fills in as many as the
  // variable has dimensions. Entries past num_dims keep their zeros.
  struct ZFacts {
    long type = 0, elems = 0, rec_vary = 0, num_dims = 0;
    long sizes[CDF_MAX_DIMS] = {}, varys[CDF_MAX_DIMS] = {};
  };
  // Facts of the zVariable with this zero-based number, sizes and variances in file order. If the
  // library call fails, the expectation inside records it and the zeros are returned.
  ZFacts z_facts(const std::string &path, long number) {
    ZFacts f;
    with_file(path, [&](CDFid id) {
      EXPECT_EQ(CallCDFlib(FN_SELECT, IT_CDF, id, IT_ZVAR, number, FN_GET, IT_ZVAR_DATATYPE, &f.type,
                           IT_ZVAR_NUM_ELEMS, &f.elems, IT_ZVAR_REC_VARY, &f.rec_vary, IT_ZVAR_NUM_DIMS, &f.num_dims,
                           IT_ZVAR_DIM_SIZES, f.sizes, IT_ZVAR_DIM_VARYS, f.varys, FN_END),
                CDF_OK);
    });
    return f;
  }
  long num_zvars(const std::string &path) {
    // The status of the call is not looked at. If it fails, n stays -1, which no expected count
    // equals.
    long n = -1;
    with_file(path, [&](CDFid id) { CallCDFlib(FN_SELECT, IT_CDF, id, FN_GET, IT_CDF_NUM_ZVARS, &n, FN_END); });
    return n;
  }
};

struct TypeCase {
  std::vector<const char *> switches;
  int32_t numelem;  // 0: NUMELEM not given
  long type, elems;
};

// One variable is made for each row in a single file, then the file is closed and each variable is
// read back by its number.
TEST_F(Variables, TypeSwitchesChooseTheDataTypeAndNumelemCountsForCharactersOnly) {
  const TypeCase cases[] = {
      {{}, 0, CDF_FLOAT, 1},
      {{}, 10, CDF_FLOAT, 1},
      {{"CDF_INT4"}, 10, CDF_INT4, 1},
      {{"CDF_CHAR"}, 10, CDF_CHAR, 10},
      {{"CDF_UCHAR"}, 3, CDF_UCHAR, 3},
      {{"CDF_CHAR"}, 0, CDF_CHAR, 1},
      {{"CDF_LONG_EPOCH"}, 0, CDF_EPOCH16, 1},
      {{"CDF_TIME_TT2000"}, 0, CDF_TIME_TT2000, 1},
      {{"CDF_BYTE"}, 0, CDF_BYTE, 1},
      {{"CDF_UINT4"}, 0, CDF_UINT4, 1},
  };
  int32_t handle = create("types");
  // n is at once the suffix of the name, the index into cases and the expected number, because
  // zVariables are numbered from 0 in order of creation. A create that fails in between would
  // shift each later row.
  long n = 0;
  for (const TypeCase &c : cases) {
    std::vector<Keyword> kw{on("ZVARIABLE")};
    for (const char *s : c.switches) kw.push_back(on(s));
    // A row with 0 leaves the keyword out, which gives 1 element even for CDF_CHAR. With 10,
    // CDF_CHAR gets 10 elements, while CDF_INT4 and the default CDF_FLOAT stay at 1.
    if (c.numelem) kw.emplace_back("NUMELEM", Value::i32(c.numelem));
    CallResult r = ok("CDF_VARCREATE", {Value::i32(handle), Value::str("v" + std::to_string(n))}, kw);
    EXPECT_EQ(r.result.as_int(), n);
    ++n;
  }
  // Two switches end the command before anything is made.
  expect_stop(h().call("CDF_VARCREATE", {Value::i32(handle), Value::str("two")},
                       {on("ZVARIABLE"), on("CDF_INT2"), on("CDF_REAL8")}),
              20);
  close(handle);
  // n counts only the accepted rows, so equality also shows that the refused "two" left no
  // variable behind.
  EXPECT_EQ(num_zvars("types"), n);
  for (long i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    ZFacts f = z_facts("types", i);
    EXPECT_EQ(f.type, cases[i].type);
    EXPECT_EQ(f.elems, cases[i].elems);
    EXPECT_EQ(f.num_dims, 0);
    EXPECT_EQ(f.rec_vary, VARY);
  }
}

// The expected lists are in file order, as CDFlib returns them, not in the ZEM order used for the
// module's arguments.
struct OrderCase {
  const char *majority;  // CDF_CREATE keyword
  std::vector<long> file_sizes, file_varys;
};

TEST_F(Variables, DimensionsAndVariancesReverseForRowMajorOnly) {
  // DIMENSIONS=[3,4] with variances ['VARY','novary'] in ZEM order.
  const OrderCase cases[] = {
      {"ROW_MAJOR", {4, 3}, {NOVARY, VARY}},
      {"COL_MAJOR", {3, 4}, {VARY, NOVARY}},
  };
  for (const OrderCase &c : cases) {
    SCOPED_TRACE(c.majority);
    const std::string path = std::string("order_") + c.majority;
    int32_t handle = create(path, {on(c.majority)});
    // There is no ZVARIABLE switch: DIMENSIONS alone makes this a zVariable, which is why z_facts
    // finds it as number 0. In a row-major file the sizes 3,4 are stored as 4,3 and the variances
    // must turn with them, so that VARY still belongs to the dimension of size 3.
    CallResult r = ok("CDF_VARCREATE", {Value::i32(handle), Value::str("B"), strs({"VARY", "novary"})},
                      {Keyword("DIMENSIONS", i32s({3, 4}))});
    EXPECT_EQ(r.result.as_int(), 0);
    // CDF_VARINQ gives the ZEM order back.
    r = ok("CDF_VARINQ", {Value::i32(handle), Value::str("B")});
    // The same values are expected for both majorities: the inquiry has to undo exactly what the
    // create did.
    EXPECT_EQ(r.result.tag("DIM").as_int(0), 3);
    EXPECT_EQ(r.result.tag("DIM").as_int(1), 4);
    EXPECT_EQ(r.result.tag("DIMVAR").as_int(0), 1);
    EXPECT_EQ(r.result.tag("DIMVAR").as_int(1), 0);
    close(handle);
    ZFacts f = z_facts(path, 0);
    ASSERT_EQ(f.num_dims, 2);
    EXPECT_EQ(f.sizes[0], c.file_sizes[0]);
    EXPECT_EQ(f.sizes[1], c.file_sizes[1]);
    EXPECT_EQ(f.varys[0], c.file_varys[0]);
    EXPECT_EQ(f.varys[1], c.file_varys[1]);
  }
}

struct VarianceCase {
  Value given;
  long expected;  // the one dimension's variance
};

// A text counts as VARY only if it is the whole word in any mix of cases. The trailing blank of
// "VARY " already makes it NOVARY, as does an empty text. Numbers count as VARY when they are not
// zero, and -0.0 equals zero.
TEST_F(Variables, VarianceTextsAndNumbers) {
  const VarianceCase cases[] = {
      {Value::str("vary"), VARY},     {Value::str("Vary"), VARY},   {Value::str("VARY"), VARY},
      {Value::str("VARY "), NOVARY},  {Value::str("NOVARY"), NOVARY}, {Value::str(""), NOVARY},
      {Value::i32(0), NOVARY},        {Value::i32(7), VARY},        {Value::f64(-0.0), NOVARY},
      {Value::u8(1), VARY},
      // Longer than the dimensions: only the first is read.
      {strs({"novary", "VARY", "VARY"}), NOVARY}, {i32s({1, 0, 0}), VARY},
  };
  int32_t handle = create("variances");
  long n = 0;
  for (const VarianceCase &c : cases) {
    // Each variable has one dimension of size 2, so a scalar variance is enough and varys[0] holds
    // the whole answer.
    ok("CDF_VARCREATE", {Value::i32(handle), Value::str("v" + std::to_string(n++)), c.given},
       {Keyword("DIMENSIONS", i32s({2}))});
  }
  close(handle);
  for (long i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(z_facts("variances", i).varys[0], cases[i].expected);
  }
}

// An rVariable has no sizes of its own: it takes the rDimensions given when the file was created,
// here 2,3, and the caller supplies just one variance for each of them.
TEST_F(Variables, RVariablesFollowTheFileRDimensions) {
  const OrderCase cases[] = {
      {"ROW_MAJOR", {3, 2}, {NOVARY, VARY}},
      {"COL_MAJOR", {2, 3}, {VARY, NOVARY}},
  };
  for (const OrderCase &c : cases) {
    SCOPED_TRACE(c.majority);
    const std::string path = std::string("r_") + c.majority;
    Value dims = i32s({2, 3});
    int32_t handle = create(path, {on(c.majority)}, &dims);
    // The variances 1,0 are in ZEM order, so VARY belongs to the size 2. The row-major file stores
    // the sizes as 3,2 and therefore the variances as NOVARY, VARY.
    CallResult r = ok("CDF_VARCREATE", {Value::i32(handle), Value::str("R"), i32s({1, 0})}, {on("REC_NOVARY")});
    EXPECT_EQ(r.result.as_int(), 0);
    // A scalar variance for two rDimensions, and a short array: message 15 with the argument's name.
    zemhost::Variable &v = h().var("vv");
    // The value is put into a named variable, not passed as a plain value, because the message has
    // to contain the name "vv".
    v.set(Value::i32(1));
    CallResult bad = h().call("CDF_VARCREATE", {Value::i32(handle), Value::str("S"), v});
    expect_stop(bad, 15);
    EXPECT_NE(bad.stop->text.find("vv"), std::string::npos) << bad.stop->text;
    expect_stop(h().call("CDF_VARCREATE", {Value::i32(handle), Value::str("S"), i32s({1})}), 15);
    // Leaving the variances out altogether is a different refusal, 16, from giving too few of
    // them, 15.
    expect_stop(h().call("CDF_VARCREATE", {Value::i32(handle), Value::str("S")}), 16);
    // The same with DIMENSIONS: the vector made over its sizes goes with the stop.
    bad = h().call("CDF_VARCREATE", {Value::i32(handle), Value::str("S")}, {Keyword("DIMENSIONS", i32s({2, 2}))});
    expect_stop(bad, 16);
    EXPECT_EQ(bad.temporaries_freed, 0u);

    // Without the ZVARIABLE switch the number 0 means the first rVariable. The structure then has
    // no DIM tag, since the sizes belong to the file.
    r = ok("CDF_VARINQ", {Value::i32(handle), Value::i32(0)});
    EXPECT_EQ(r.result.tag_names,
              (std::vector<std::string>{"IS_ZVAR", "NAME", "DATATYPE", "NUMELEM", "RECVAR", "DIMVAR"}));
    EXPECT_EQ(r.result.tag("IS_ZVAR").as_int(), 0);
    EXPECT_EQ(r.result.tag("NAME").str_at(), "R");
    EXPECT_EQ(r.result.tag("RECVAR").str_at(), "NOVARY");
    EXPECT_EQ(r.result.tag("DIMVAR").as_int(0), 1);
    EXPECT_EQ(r.result.tag("DIMVAR").as_int(1), 0);
    close(handle);
    with_file(path, [&](CDFid id) {
      long varys[CDF_MAX_DIMS] = {}, rec_vary = 0, count = 0;
      // z_facts reads zVariables only, so the rVariable items are asked for here.
      EXPECT_EQ(CallCDFlib(FN_SELECT, IT_CDF, id, IT_RVAR, 0L, FN_GET, IT_RVAR_DIM_VARYS, varys, IT_RVAR_REC_VARY,
                           &rec_vary, FN_GET, IT_CDF_NUM_RVARS, &count, FN_END),
                CDF_OK);
      EXPECT_EQ(count, 1);  // the refused creates made nothing
      EXPECT_EQ(rec_vary, NOVARY);
      EXPECT_EQ(varys[0], c.file_varys[0]);
      EXPECT_EQ(varys[1], c.file_varys[1]);
    });
  }
}

// Without dimensions there is nothing to vary, so the create is accepted with no variance
// argument, for a zVariable and also for an rVariable in a file that has no rDimensions.
TEST_F(Variables, ZVariableWithoutDimensionsNeedsNoVariance) {
  int32_t handle = create("nodims");
  ok("CDF_VARCREATE", {Value::i32(handle), Value::str("s")}, {on("ZVARIABLE"), on("REC_NOVARY"), on("CDF_DOUBLE")});
  CallResult r = ok("CDF_VARINQ", {Value::i32(handle), Value::str("s")});
  // Natural alignment: int16 at 0, strings at 8 and 24, int32 at 40, string at 48,
  // then the byte and int32 scalars.
  EXPECT_EQ(r.result.tag_names,
            (std::vector<std::string>{"IS_ZVAR", "NAME", "DATATYPE", "NUMELEM", "RECVAR", "DIMVAR", "DIM"}));
  // The last two offsets: the string at 48 takes 16 bytes, which puts the one-byte DIMVAR at 64;
  // the int32 DIM then has to start at a multiple of 4, which is 68.
  EXPECT_EQ(r.result.tag_offsets, (std::vector<int64_t>{0, 8, 24, 40, 48, 64, 68}));
  EXPECT_EQ(r.result.tag("IS_ZVAR").type, ZEM_TYP_INT);
  EXPECT_EQ(r.result.tag("IS_ZVAR").as_int(), 1);
  EXPECT_EQ(r.result.tag("DATATYPE").str_at(), "CDF_DOUBLE");
  EXPECT_EQ(r.result.tag("NUMELEM").as_int(), 1);
  EXPECT_EQ(r.result.tag("RECVAR").str_at(), "NOVARY");
  // DIMVAR and DIM become scalars holding 0 here, not arrays. Code that reads the structure must
  // allow for both shapes.
  EXPECT_FALSE(r.result.tag("DIMVAR").is_array());
  EXPECT_EQ(r.result.tag("DIMVAR").type, ZEM_TYP_UINT8);
  EXPECT_EQ(r.result.tag("DIMVAR").as_int(), 0);
  EXPECT_FALSE(r.result.tag("DIM").is_array());
  EXPECT_EQ(r.result.tag("DIM").as_int(), 0);
  // An rVariable in a file without rDimensions: DIMVAR a zero scalar.
  ok("CDF_VARCREATE", {Value::i32(handle), Value::str("r")});
  r = ok("CDF_VARINQ", {Value::i32(handle), Value::str("r")});
  EXPECT_FALSE(r.result.has_tag("DIM"));
  EXPECT_FALSE(r.result.tag("DIMVAR").is_array());
  EXPECT_EQ(r.result.tag("DIMVAR").as_int(), 0);
  EXPECT_EQ(r.result.tag("DATATYPE").str_at(), "CDF_FLOAT");
  close(handle);
}

// The file comes from CDFlib, so the order reported by CDF_VARINQ is checked without help from
// CDF_VARCREATE. A reversal missing from both routines would cancel out in a round trip but not
// here.
TEST_F(Variables, InquiryGivesTheZemOrderOfAFileMadeElsewhere) {
  struct Case {
    long majority;
    std::vector<int64_t> dim;  // CDF_VARINQ's DIM for file sizes (5, 7)
  };
  for (const Case &c : {Case{ROW_MAJOR, {7, 5}}, Case{COL_MAJOR, {5, 7}}}) {
    SCOPED_TRACE(c.majority);
    // Sizes and variances in file order: 5 varies and 7 does not. In the row-major case DIM reads
    // 7,5 and DIMVAR 0,1; in the column-major case both keep the file order, 5,7 and 1,0.
    make_file("made", c.majority, {5, 7}, {VARY, NOVARY});
    int32_t handle = open("made");
    CallResult r = ok("CDF_VARINQ", {Value::i32(handle), Value::i32(0)}, {on("ZVARIABLE")});
    const Value &dim = r.result.tag("DIM");
    ASSERT_EQ(dim.count(), 2u);
    EXPECT_EQ(dim.as_int(0), c.dim[0]);
    EXPECT_EQ(dim.as_int(1), c.dim[1]);
    const Value &dimvar = r.result.tag("DIMVAR");
    EXPECT_EQ(dimvar.as_int(0), c.majority == ROW_MAJOR ? 0 : 1);
    EXPECT_EQ(dimvar.as_int(1), c.majority == ROW_MAJOR ? 1 : 0);
    EXPECT_EQ(r.result.tag("DATATYPE").str_at(), "CDF_INT2");
    close(handle);
    // Both passes use the same name and make_file creates the file anew, so the first one has to
    // be gone before the second pass.
    std::filesystem::remove("made.cdf");
  }
}

TEST_F(Variables, InquiryReportsAllTenDimensionsOfAZVariable) {
  // The library allows ten dimensions; every list read from it holds ten.
  const std::vector<long> sizes{2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  // The variances alternate, and with an even number of dimensions a list left unreversed differs
  // from the expected one in every place.
  const std::vector<long> varys{VARY, NOVARY, VARY, NOVARY, VARY, NOVARY, VARY, NOVARY, VARY, NOVARY};
  make_file("ten", ROW_MAJOR, sizes, varys);
  int32_t handle = open("ten");
  CallResult r = ok("CDF_VARINQ", {Value::i32(handle), Value::str("V")});
  const Value &dim = r.result.tag("DIM");
  const Value &dimvar = r.result.tag("DIMVAR");
  ASSERT_EQ(dim.count(), 10u);
  ASSERT_EQ(dimvar.count(), 10u);
  for (size_t i = 0; i < 10; ++i) {
    // Row-major, so entry i comes from file dimension 9 - i: DIM starts with 11, the last size,
    // and DIMVAR starts with 0, the last variance.
    EXPECT_EQ(dim.as_int(i), sizes[9 - i]);
    EXPECT_EQ(dimvar.as_int(i), varys[9 - i] == VARY ? 1 : 0);
  }
  close(handle);
}

TEST_F(Variables, VarnumPrefersTheZVariableAndAnswersMinusOneForAnUnknownName) {
  // The library refuses a second variable of a name, so the file holding one name
  // for both kinds is made by writing a zVariable "botH" and patching its name.
  int32_t made = create("num");
  ok("CDF_VARCREATE", {Value::i32(made), Value::str("r0")});
  ok("CDF_VARCREATE", {Value::i32(made), Value::str("both")});
  ok("CDF_VARCREATE", {Value::i32(made), Value::str("z0")}, {on("ZVARIABLE")});
  ok("CDF_VARCREATE", {Value::i32(made), Value::str("botH")}, {on("ZVARIABLE")});
  close(made);
  {
    // The name is changed in place by one byte of equal length, so nothing else in the file moves.
    // The stream is closed at the end of this block, before the module opens the file.
    std::fstream f("num.cdf", std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), {});
    // The length 5 keeps the terminating zero in the search text; without it the string would stop
    // at "botH". The search is case-sensitive and so passes over the rVariable "both". The letter
    // to change is 3 bytes after the start.
    const size_t at = bytes.find(std::string("botH\0", 5));
    ASSERT_NE(at, std::string::npos);
    f.seekp(static_cast<std::streamoff>(at + 3));
    f.put('h');
  }
  int32_t handle = open("num");
  zemhost::Variable &isz = h().var("isz");
  // The third argument is an output: it receives 1 for a zVariable and 0 otherwise. The number
  // alone is ambiguous, since "z0" and "r0" are both number 0.
  CallResult r = ok("CDF_VARNUM", {Value::i32(handle), Value::str("z0"), isz});
  EXPECT_EQ(r.result.as_int(), 0);
  EXPECT_EQ(isz.get().type, ZEM_TYP_INT);
  EXPECT_EQ(isz.get().as_int(), 1);
  // The zVariable is asked for first, but the library's search of a name meets the
  // rVariables first and refuses the zVariable item for an rVariable's name, so
  // the shared name ends at the rVariable.
  r = ok("CDF_VARNUM", {Value::i32(handle), Value::str("both"), isz});
  // 1 is the place of "both" among the rVariables, after "r0". The patched zVariable is also
  // number 1 of its kind, so it is the 0 in isz that tells which one was found.
  EXPECT_EQ(r.result.as_int(), 1);
  EXPECT_EQ(isz.get().as_int(), 0);
  r = ok("CDF_VARNUM", {Value::i32(handle), Value::str("r0"), isz});
  EXPECT_EQ(r.result.as_int(), 0);
  EXPECT_EQ(isz.get().as_int(), 0);
  // An unknown name does not stop the command: it raises message 8 and returns -1. isz is set to 0
  // here as for an rVariable, so the number has to be checked first.
  r = ok("CDF_VARNUM", {Value::i32(handle), Value::str("nothing"), isz});
  EXPECT_EQ(r.result.as_int(), -1);
  EXPECT_EQ(isz.get().as_int(), 0);
  EXPECT_EQ(r.numbers(), std::vector<int>{8});
  // A name that is no string, and an output that cannot receive.
  CallResult bad = h().call("CDF_VARNUM", {Value::i32(handle), Value::i32(0)});
  ASSERT_TRUE(bad.stopped);
  EXPECT_EQ(bad.stop->block, "ZEM_MBLK_HOST");
  // A constant expression can't take the output. The refusal has to come before the name is looked
  // up, which the single message below confirms.
  bad = h().call("CDF_VARNUM", {Value::i32(handle), Value::str("z0"), Arg::expr(Value::i32(0), ZEM_V_CONST)});
  ASSERT_TRUE(bad.stopped);
  EXPECT_EQ(bad.stop->block, "ZEM_MBLK_HOST");
  EXPECT_TRUE(bad.messages.size() == 1) << "no lookup message before the refusal";
  close(handle);
}

TEST_F(Variables, RenameAndAllocationReachTheLibrary) {
  int32_t handle = create("later");
  ok("CDF_VARCREATE", {Value::i32(handle), Value::str("a")},
     {on("ZVARIABLE"), Keyword("ALLOCATERECS", Value::i32(10))});
  ok("CDF_VARRENAME", {Value::i32(handle), Value::str("a"), Value::str("b")});
  EXPECT_EQ(ok("CDF_VARNUM", {Value::i32(handle), Value::str("b")}).result.as_int(), 0);
  close(handle);
  EXPECT_EQ(num_zvars("later"), 1);
  // Starts at a value other than the expected 9, so a call that wrote nothing would show.
  long allocated = -2;
  char name[CDF_VAR_NAME_LEN256 + 1] = {};
  with_file("later", [&](CDFid id) {
    EXPECT_EQ(CallCDFlib(FN_SELECT, IT_CDF, id, IT_ZVAR, 0L, FN_GET, IT_ZVAR_NAME, name, IT_ZVAR_MAX_ALLOC_REC,
                         &allocated, FN_END),
              CDF_OK);
  });
  EXPECT_STREQ(name, "b");
  // The library reports the highest allocated record number, counted from 0, and not the number of
  // records: ALLOCATERECS=10 gives 9.
  EXPECT_EQ(allocated, 9);  // records 0-9 allocated
}

TEST_F(Variables, DeleteRemovesTheVariable) {
  int32_t handle = create("del");
  ok("CDF_VARCREATE", {Value::i32(handle), Value::str("a")}, {on("ZVARIABLE")});
  ok("CDF_VARCREATE", {Value::i32(handle), Value::str("b")}, {on("ZVARIABLE")});
  ok("CDF_VARDELETE", {Value::i32(handle), Value::str("a")});
  // "b" was number 1 until "a" was deleted and is number 0 afterwards. A variable number obtained
  // before a delete can't be used after it.
  EXPECT_EQ(ok("CDF_VARNUM", {Value::i32(handle), Value::str("b")}).result.as_int(), 0);  // renumbered
  close(handle);
  EXPECT_EQ(num_zvars("del"), 1);
}

TEST_F(Variables, BadHandlesNumbersAndLongNames) {
  int32_t handle = create("bad");
  expect_stop(h().call("CDF_VARINQ", {Value::i32(handle + 8), Value::i32(0)}), 0);
  // The file has no variables yet, so number 3 does not exist. The module passes it on and the
  // library's refusal ends the command.
  CallResult r = h().call("CDF_VARINQ", {Value::i32(handle), Value::i32(3)}, {on("ZVARIABLE")});
  expect_stop(r, 2);
  EXPECT_EQ(r.stop->action, 3);
  // An unknown name: message 8, then the library's refusal of -1.
  r = h().call("CDF_VARINQ", {Value::i32(handle), Value::str("none")});
  // The failed lookup by name does not end the command by itself, so two messages appear, in this
  // order.
  EXPECT_EQ(r.numbers(), (std::vector<int>{8, 2}));
  // A name longer than 256 characters: the library's truncation warning, printed once.
  const std::string long_name(300, 'n');
  // Truncation is only a warning: the variable is made, and the inquiry below returns the first
  // 256 of the 300 characters as its name.
  r = ok("CDF_VARCREATE", {Value::i32(handle), Value::str(long_name)}, {on("ZVARIABLE")});
  EXPECT_EQ(r.numbers(), std::vector<int>{3});
  r = ok("CDF_VARINQ", {Value::i32(handle), Value::i32(0)}, {on("ZVARIABLE")});
  EXPECT_EQ(r.result.tag("NAME").str_at(), long_name.substr(0, 256));
  close(handle);
}

}  // namespace
}  // namespace cdfzem_test
