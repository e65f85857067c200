// The item vocabulary: the committed table's invariants, its names against the public
// header, the argument words of the items that take more than one, and the dispatcher
// reading exactly those words for every (function, item) pair.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/testing.h"
#include "engine/ops/dispatch/cdflib.h"
#include "tests/support/cdflib_call.h"
#include "tests/support/recording_handlers.h"

namespace {

using cdf::ItemArgWords;

// Lists the whole item vocabulary: 1 to 163 without a gap, then 200 and 201, which makes 165
// codes. The tests below walk this list, so an item code added to the library has to be added here
// too, or the per-function checks pass over it.
std::vector<long> AllItemCodes() {
  std::vector<long> codes;
  for (long i = 1; i <= 163; ++i) codes.push_back(i);
  codes.push_back(200);
  codes.push_back(201);
  return codes;
}

TEST(ItemTable, CodesAndNamesMatchThePublicHeader) {
// The # operator takes the argument as it is spelled, before any macro expansion, so each row
// pairs the identifier's text with its numeric value. A row therefore cannot drift from the
// constant it names.
#define I(name) {#name, name}
  const struct {
    const char *name;
    long code;
  } header[] = {
    I(IT_CDF),
    I(IT_CDF_NAME),
    I(IT_CDF_ENCODING),
    I(IT_CDF_DECODING),
    I(IT_CDF_MAJORITY),
    I(IT_CDF_FORMAT),
    I(IT_CDF_COPYRIGHT_TEXT),
    I(IT_CDF_NUM_RVARS),
    I(IT_CDF_NUM_ZVARS),
    I(IT_CDF_NUM_ATTRS),
    I(IT_CDF_NUM_GATTRS),
    I(IT_CDF_NUM_VATTRS),
    I(IT_CDF_VERSION),
    I(IT_CDF_RELEASE),
    I(IT_CDF_INCREMENT),
    I(IT_STATUS),
    I(IT_CDF_READ_ONLY_MODE),
    I(IT_CDF_ZMODE),
    I(IT_CDF_NEG_ZERO_MODE),
    I(IT_LIB_COPYRIGHT_TEXT),
    I(IT_LIB_VERSION),
    I(IT_LIB_RELEASE),
    I(IT_LIB_INCREMENT),
    I(IT_LIB_SUB_INCREMENT),
    I(IT_RVARS_NUM_DIMS),
    I(IT_RVARS_DIM_SIZES),
    I(IT_RVARS_MAX_REC),
    I(IT_RVARS_RECORD_DATA),
    I(IT_RVARS_REC_NUMBER),
    I(IT_RVARS_REC_COUNT),
    I(IT_RVARS_REC_INTERVAL),
    I(IT_RVARS_DIM_INDICES),
    I(IT_RVARS_DIM_COUNTS),
    I(IT_RVARS_DIM_INTERVALS),
    I(IT_RVAR),
    I(IT_RVAR_NAME),
    I(IT_RVAR_DATATYPE),
    I(IT_RVAR_NUM_ELEMS),
    I(IT_RVAR_REC_VARY),
    I(IT_RVAR_DIM_VARYS),
    I(IT_RVAR_NUMBER),
    I(IT_RVAR_VALUE),
    I(IT_RVAR_HYPERDATA),
    I(IT_RVAR_SEQ_VALUE),
    I(IT_RVAR_SEQ_POSITION),
    I(IT_RVAR_MAX_REC),
    I(IT_RVAR_MAX_ALLOC_REC),
    I(IT_RVAR_DATA_SPEC),
    I(IT_RVAR_PAD_VALUE),
    I(IT_RVAR_INITIAL_RECS),
    I(IT_RVAR_BLOCKING_FACTOR),
    I(IT_RVAR_NUM_INDEX_RECORDS),
    I(IT_RVAR_NUM_INDEX_ENTRIES),
    I(IT_RVAR_EXISTS),
    I(IT_ZVARS_MAX_REC),
    I(IT_ZVARS_RECORD_DATA),
    I(IT_ZVAR),
    I(IT_ZVAR_NAME),
    I(IT_ZVAR_DATATYPE),
    I(IT_ZVAR_NUM_ELEMS),
    I(IT_ZVAR_NUM_DIMS),
    I(IT_ZVAR_DIM_SIZES),
    I(IT_ZVAR_REC_VARY),
    I(IT_ZVAR_DIM_VARYS),
    I(IT_ZVAR_NUMBER),
    I(IT_ZVAR_VALUE),
    I(IT_ZVAR_HYPERDATA),
    I(IT_ZVAR_SEQ_VALUE),
    I(IT_ZVAR_SEQ_POSITION),
    I(IT_ZVAR_MAX_REC),
    I(IT_ZVAR_MAX_ALLOC_REC),
    I(IT_ZVAR_DATA_SPEC),
    I(IT_ZVAR_PAD_VALUE),
    I(IT_ZVAR_INITIAL_RECS),
    I(IT_ZVAR_BLOCKING_FACTOR),
    I(IT_ZVAR_NUM_INDEX_RECORDS),
    I(IT_ZVAR_NUM_INDEX_ENTRIES),
    I(IT_ZVAR_EXISTS),
    I(IT_ZVAR_REC_NUMBER),
    I(IT_ZVAR_REC_COUNT),
    I(IT_ZVAR_REC_INTERVAL),
    I(IT_ZVAR_DIM_INDICES),
    I(IT_ZVAR_DIM_COUNTS),
    I(IT_ZVAR_DIM_INTERVALS),
    I(IT_ATTR),
    I(IT_ATTR_SCOPE),
    I(IT_ATTR_NAME),
    I(IT_ATTR_NUMBER),
    I(IT_ATTR_MAX_GENTRY),
    I(IT_ATTR_NUM_GENTRIES),
    I(IT_ATTR_MAX_RENTRY),
    I(IT_ATTR_NUM_RENTRIES),
    I(IT_ATTR_MAX_ZENTRY),
    I(IT_ATTR_NUM_ZENTRIES),
    I(IT_ATTR_EXISTS),
    I(IT_GENTRY),
    I(IT_GENTRY_EXISTS),
    I(IT_GENTRY_DATATYPE),
    I(IT_GENTRY_NUM_ELEMS),
    I(IT_GENTRY_DATA_SPEC),
    I(IT_GENTRY_DATA),
    I(IT_RENTRY),
    I(IT_RENTRY_BY_VAR_NAME),
    I(IT_RENTRY_EXISTS),
    I(IT_RENTRY_DATATYPE),
    I(IT_RENTRY_NUM_ELEMS),
    I(IT_RENTRY_DATA_SPEC),
    I(IT_RENTRY_DATA),
    I(IT_ZENTRY),
    I(IT_ZENTRY_BY_VAR_NAME),
    I(IT_ZENTRY_EXISTS),
    I(IT_ZENTRY_DATATYPE),
    I(IT_ZENTRY_NUM_ELEMS),
    I(IT_ZENTRY_DATA_SPEC),
    I(IT_ZENTRY_DATA),
    I(IT_STATUS_TEXT),
    I(IT_CDF_CACHE_SIZE),
    I(IT_RVARS_CACHE_SIZE),
    I(IT_ZVARS_CACHE_SIZE),
    I(IT_RVAR_CACHE_SIZE),
    I(IT_ZVAR_CACHE_SIZE),
    I(IT_ZVARS_REC_NUMBER),
    I(IT_RVAR_ALLOC_RECS),
    I(IT_ZVAR_ALLOC_RECS),
    I(IT_LIB_DATATYPE_SIZE),
    I(IT_GENTRY_CURRENT_EXISTS),
    I(IT_RENTRY_CURRENT_EXISTS),
    I(IT_ZENTRY_CURRENT_EXISTS),
    I(IT_FILE_COMPRESSION_INFO),
    I(IT_CDF_COMPRESSION),
    I(IT_ZVAR_COMPRESSION),
    I(IT_ZVAR_SPARSE_RECORDS),
    I(IT_ZVAR_SPARSE_ARRAYS),
    I(IT_ZVAR_ALLOC_BLOCK),
    I(IT_ZVAR_NUM_RECS_WRITTEN),
    I(IT_ZVAR_NUM_RECS_ALLOC),
    I(IT_RVAR_COMPRESSION),
    I(IT_RVAR_SPARSE_RECORDS),
    I(IT_RVAR_SPARSE_ARRAYS),
    I(IT_RVAR_ALLOC_BLOCK),
    I(IT_RVAR_NUM_RECS_WRITTEN),
    I(IT_RVAR_NUM_RECS_ALLOC),
    I(IT_RVAR_NEXT_ALLOC_REC),
    I(IT_RVAR_ALLOC_RUN_LAST),
    I(IT_ZVAR_NEXT_ALLOC_REC),
    I(IT_ZVAR_ALLOC_RUN_LAST),
    I(IT_ZVAR_NUM_INDEX_LEVELS),
    I(IT_RVAR_NUM_INDEX_LEVELS),
    I(IT_CDF_SCRATCH_DIR),
    I(IT_RVAR_RESERVE_PERCENT),
    I(IT_ZVAR_RESERVE_PERCENT),
    I(IT_RVAR_REC_RANGE),
    I(IT_ZVAR_REC_RANGE),
    I(IT_CDF_STAGE_CACHE_SIZE),
    I(IT_CDF_COMPRESS_CACHE_SIZE),
    I(IT_CDF_CHECKSUM),
    I(IT_RVAR_REC_RANGE_RENUMBER),
    I(IT_ZVAR_REC_RANGE_RENUMBER),
    I(IT_CDF_LEAPSEC_DATE),
    I(IT_GRENTRY_STRINGS),
    I(IT_ZENTRY_STRINGS),
    I(IT_GRENTRY_NUM_STRINGS),
    I(IT_ZENTRY_NUM_STRINGS),
    I(IT_CDF_WITH_STATS),
    I(IT_CDF_CHECK),
  };
#undef I
  // The size is 163 + 2, the length of AllItemCodes(). Together with the set comparison below it
  // shows that no two names share a code: a duplicate would leave only 164 distinct values in the
  // set.
  ASSERT_EQ(sizeof header / sizeof header[0], 165u);
  std::set<long> codes;
  for (const auto &h : header) {
    codes.insert(h.code);
    // ASSERT rather than EXPECT, so a code without a name ends the test here and the text
    // comparison always has a string to work on.
    ASSERT_NE(cdf::ItemName(h.code), nullptr) << h.name;
    EXPECT_STREQ(cdf::ItemName(h.code), h.name);
  }
  const std::vector<long> all = AllItemCodes();
  // Equality works in both directions: a header constant outside the list fails, and so does a
  // listed code that no constant has.
  EXPECT_EQ(codes, std::set<long>(all.begin(), all.end()));
  // Probes the edges of the ranges: 0 lies just below the first item, 164 and 199 are the two ends
  // of the unused gap, and 202 is just past the last item.
  for (long code : {0L, 164L, 199L, 202L, 1000L, -1L}) EXPECT_EQ(cdf::ItemName(code), nullptr);
}

TEST(ItemTable, ItemsServedPerFunction) {
  // Indexed by f - FN_CREATE, so the nine entries must stay in the numeric order of the function
  // codes.
  const int served[] = {4, 1, 11, 4, 42, 47, 99, 48, 1};  // create .. save
  for (long f = FN_CREATE; f <= FN_SAVE; ++f) {
    int count = 0;
    // A result of 0 or more means the pair is served, since 0 is a valid count for an item without
    // arguments; a negative result means it is not. The range runs well beyond the item codes on
    // both sides, so a stray number accepted as an item raises the count and is caught.
    for (long item = -5; item <= 1100; ++item) count += ItemArgWords(f, item) >= 0;
    EXPECT_EQ(count, served[f - FN_CREATE]) << f;
  }
  // Looks only at the known item codes. The count above covers the wider range, so where both
  // agree, as with the 11 items of FN_DELETE, no served item lies outside the vocabulary.
  auto servedBy = [](long f) {
    std::set<long> items;
    for (long item : AllItemCodes())
      if (ItemArgWords(f, item) >= 0) items.insert(item);
    return items;
  };
  // The expected sets are written as plain numbers, which keeps them independent of the header's
  // constants; the first test ties the numbers to the names.
  EXPECT_EQ(servedBy(FN_CREATE), (std::set<long>{1, 35, 57, 85}));
  EXPECT_EQ(servedBy(FN_OPEN), (std::set<long>{1}));
  EXPECT_EQ(servedBy(FN_DELETE), (std::set<long>{1, 35, 57, 85, 96, 102, 109, 152, 153, 157, 158}));
  EXPECT_EQ(servedBy(FN_CLOSE), (std::set<long>{1, 35, 57, 200}));
  EXPECT_EQ(servedBy(FN_SAVE), (std::set<long>{1}));
  for (long item : AllItemCodes()) {
    // Neither FN_END nor 1010 is a function that takes items, so each item must give exactly -1
    // for them, not merely some small count.
    EXPECT_EQ(ItemArgWords(FN_END, item), -1);
    EXPECT_EQ(ItemArgWords(1010, item), -1);
  }
}

// Items whose words are not one per served function, as the vocabulary describes their
// arguments; every other served pair takes one word.
TEST(ItemTable, ArgumentWords) {
  // One expected pair. The words counted are the arguments that follow the item code in the list,
  // without the code itself.
  struct Words {
    long item;
    long function;
    int words;
  };
  // For example, creating an IT_ZVAR takes 8 words: name, data type, number of elements, number of
  // dimensions, dimension sizes, record variance, dimension variances and the pointer for the new
  // number. An IT_RVAR takes 6, as it has no dimension count or sizes of its own. A 0 is still a
  // served pair: closing IT_CDF is followed directly by the next item or function code.
  const Words special[] = {
      {IT_CDF, FN_CREATE, 4},  {IT_CDF, FN_OPEN, 2},   {IT_CDF, FN_DELETE, 0},
      {IT_CDF, FN_CLOSE, 0},   {IT_CDF, FN_SAVE, 0},   {IT_RVARS_RECORD_DATA, FN_GET, 3},
      {IT_RVARS_RECORD_DATA, FN_PUT, 3},  {IT_RVAR, FN_CREATE, 6},  {IT_RVAR, FN_DELETE, 0},
      {IT_RVAR, FN_CLOSE, 0},  {IT_RVAR_NUMBER, FN_GET, 2},  {IT_RVAR_SEQ_POSITION, FN_SELECT, 2},
      {IT_RVAR_SEQ_POSITION, FN_CONFIRM, 2},  {IT_RVAR_DATA_SPEC, FN_PUT, 2},
      {IT_RVAR_PAD_VALUE, FN_CONFIRM, 0},  {IT_ZVARS_RECORD_DATA, FN_GET, 3},
      {IT_ZVARS_RECORD_DATA, FN_PUT, 3},  {IT_ZVAR, FN_CREATE, 8},  {IT_ZVAR, FN_DELETE, 0},
      {IT_ZVAR, FN_CLOSE, 0},  {IT_ZVAR_NUMBER, FN_GET, 2},  {IT_ZVAR_SEQ_POSITION, FN_SELECT, 2},
      {IT_ZVAR_SEQ_POSITION, FN_CONFIRM, 2},  {IT_ZVAR_DATA_SPEC, FN_PUT, 2},
      {IT_ZVAR_PAD_VALUE, FN_CONFIRM, 0},  {IT_ATTR, FN_CREATE, 3},  {IT_ATTR, FN_DELETE, 0},
      {IT_ATTR_NUMBER, FN_GET, 2},  {IT_GENTRY, FN_DELETE, 0},  {IT_GENTRY_DATA_SPEC, FN_PUT, 2},
      {IT_GENTRY_DATA, FN_PUT, 3},  {IT_RENTRY, FN_DELETE, 0},  {IT_RENTRY_DATA_SPEC, FN_PUT, 2},
      {IT_RENTRY_DATA, FN_PUT, 3},  {IT_ZENTRY, FN_DELETE, 0},  {IT_ZENTRY_DATA_SPEC, FN_PUT, 2},
      {IT_ZENTRY_DATA, FN_PUT, 3},  {IT_LIB_DATATYPE_SIZE, FN_GET, 2},
      {IT_GENTRY_CURRENT_EXISTS, FN_CONFIRM, 0},  {IT_RENTRY_CURRENT_EXISTS, FN_CONFIRM, 0},
      {IT_ZENTRY_CURRENT_EXISTS, FN_CONFIRM, 0},  {IT_FILE_COMPRESSION_INFO, FN_GET, 5},
      {IT_CDF_COMPRESSION, FN_GET, 3},  {IT_CDF_COMPRESSION, FN_PUT, 2},
      {IT_ZVAR_COMPRESSION, FN_GET, 3},  {IT_ZVAR_COMPRESSION, FN_PUT, 2},
      {IT_ZVAR_SPARSE_ARRAYS, FN_GET, 3},  {IT_ZVAR_SPARSE_ARRAYS, FN_PUT, 2},
      {IT_ZVAR_ALLOC_BLOCK, FN_PUT, 2},  {IT_RVAR_COMPRESSION, FN_GET, 3},
      {IT_RVAR_COMPRESSION, FN_PUT, 2},  {IT_RVAR_SPARSE_ARRAYS, FN_GET, 3},
      {IT_RVAR_SPARSE_ARRAYS, FN_PUT, 2},  {IT_RVAR_ALLOC_BLOCK, FN_PUT, 2},
      {IT_RVAR_NEXT_ALLOC_REC, FN_GET, 2},  {IT_RVAR_ALLOC_RUN_LAST, FN_GET, 2},
      {IT_ZVAR_NEXT_ALLOC_REC, FN_GET, 2},  {IT_ZVAR_ALLOC_RUN_LAST, FN_GET, 2},
      {IT_RVAR_REC_RANGE, FN_DELETE, 2},  {IT_ZVAR_REC_RANGE, FN_DELETE, 2},
      {IT_CDF_CHECKSUM, FN_CONFIRM, 0},  {IT_RVAR_REC_RANGE_RENUMBER, FN_DELETE, 2},
      {IT_ZVAR_REC_RANGE_RENUMBER, FN_DELETE, 2},  {IT_GRENTRY_STRINGS, FN_GET, 2},
      {IT_GRENTRY_STRINGS, FN_PUT, 2},  {IT_ZENTRY_STRINGS, FN_GET, 2},
      {IT_ZENTRY_STRINGS, FN_PUT, 2},  {IT_CDF_WITH_STATS, FN_CLOSE, 3},
      {IT_CDF_CHECK, FN_CONFIRM, 0},
  };
  std::set<std::pair<long, long>> listed;
  for (const Words &w : special) {
    EXPECT_EQ(ItemArgWords(w.function, w.item), w.words) << cdf::ItemName(w.item) << " " << w.function;
    // The key is item first, then function, the reverse of the argument order of ItemArgWords; the
    // lookup below must use the same order.
    listed.insert({w.item, w.function});
  }
  for (long item : AllItemCodes()) {
    for (long f = FN_CREATE; f <= FN_SAVE; ++f) {
      // Closes the table from the other side: a served pair that is not listed must take one word,
      // so a new pair with any other count fails here until it gets a row above.
      if (ItemArgWords(f, item) >= 0 && !listed.count({item, f})) {
        EXPECT_EQ(ItemArgWords(f, item), 1) << cdf::ItemName(item) << " " << f;
      }
    }
  }
}

// For every served pair: a list of the item, its words (sentinels) and then FN_END. The
// handler must be given exactly the sentinels, in order, and the word after them must be
// read as the next item (FN_END), so the call ends with CDF_OK.
TEST(ItemTable, DispatcherReadsExactlyTheItemsWords) {
  // The reset has to come first. It puts the library's own handlers back, so in the other order it
  // would remove the recording ones just installed.
  cdf::testing::ResetDispatcherState();
  cdf::test::InstallRecordingHandlers();
  // The word given to FN_SELECT IT_CDF here is a sentinel and not a pointer to an OpenCDF. If the
  // recorder made it the current CDF, routing the next item would follow an invalid address.
  cdf::test::TheRecorder().selectSetsCdf = false;
  // The longest argument list is that of FN_CREATE IT_ZVAR. The array has one element more, so
  // that even 8 words are followed by FN_END.
  constexpr int kMaxWords = 8;
  int pairs = 0;
  for (long f = FN_CREATE; f <= FN_SAVE; ++f) {
    for (long item : AllItemCodes()) {
      const int n = ItemArgWords(f, item);
      if (n < 0) continue;
      // Guards both the array and the call below, which always passes nine words; a longer item
      // would lose its end marker.
      ASSERT_LE(n, kMaxWords);
      long w[kMaxWords + 1];
      // With n = 2 the words are 0x5EED0000, 0x5EED0001 and then FN_END seven times. Each sentinel
      // differs by its index, so swapped or repeated words show up. If the dispatcher took one
      // word too few, it would meet 0x5EED0001 where an item or function code belongs and refuse
      // it.
      for (int k = 0; k <= kMaxWords; ++k) w[k] = k < n ? 0x5EED0000L + k : FN_END;
      // Leaves only this pair's call in the recorder, which the size check and the index 0 below
      // depend on.
      cdf::test::TheRecorder().calls.clear();
      // The words after FN_END are never read; they keep a handler that reads too many
      // within the list.
      const CDFstatus status =
          cdf::test::CallCDFlib(f, item, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8]);
      EXPECT_EQ(status, CDF_OK) << f << " " << item;
      // Stops the test before calls[0] is read from an empty list.
      ASSERT_EQ(cdf::test::TheRecorder().calls.size(), 1u) << f << " " << item;
      // With n = 0 the expected vector is empty, so an item without arguments must be recorded
      // with no words at all.
      EXPECT_EQ(cdf::test::TheRecorder().calls[0].words, std::vector<long>(w, w + n)) << f << " " << item;
      ++pairs;
    }
  }
  // The sum is 257, the same per-function counts as in ItemsServedPerFunction. It keeps the loop
  // from passing emptily: if ItemArgWords turned negative for served pairs, they would be skipped
  // above without any failure.
  EXPECT_EQ(pairs, 4 + 1 + 11 + 4 + 42 + 47 + 99 + 48 + 1);
  // Takes the recording handlers out again, so that tests running later in the same process do not
  // inherit them.
  cdf::testing::ResetDispatcherState();
}

}  // namespace
