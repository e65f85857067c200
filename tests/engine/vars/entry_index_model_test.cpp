// Random entry creates, rewrites (in place and moved), deletes and renumberings (a
// deleted variable takes its entries along and renumbers the later ones) over several
// attributes of both scopes, in both file generations, checked against a plain
// in-memory model after every step, then after the file is closed and opened again,
// and once more in read-only mode. The entry lists are long enough for the lookups to
// answer from their in-memory index between the checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/engine/ops/generation_files.h"

namespace cdf::test {
namespace {

constexpr long kVars = 24;      // rVariables and zVariables each, kept at this count
constexpr long kGEntries = 300;  // gEntry numbers in use
constexpr int kGlobalAttrs = 2, kVarAttrs = 3;

// Entry kinds in the order of the items below.
enum EntryKind { kG = 0, kR = 1, kZ = 2 };
constexpr long kSelectItem[3] = {IT_GENTRY, IT_RENTRY, IT_ZENTRY};
constexpr long kDataItem[3] = {IT_GENTRY_DATA, IT_RENTRY_DATA, IT_ZENTRY_DATA};
constexpr long kSpecItem[3] = {IT_GENTRY_NUM_ELEMS, IT_RENTRY_NUM_ELEMS, IT_ZENTRY_NUM_ELEMS};
constexpr long kCountItem[3] = {IT_ATTR_NUM_GENTRIES, IT_ATTR_NUM_RENTRIES, IT_ATTR_NUM_ZENTRIES};
constexpr long kMaxItem[3] = {IT_ATTR_MAX_GENTRY, IT_ATTR_MAX_RENTRY, IT_ATTR_MAX_ZENTRY};

using Values = std::vector<std::int32_t>;
// Attribute number -> kind -> entry number -> values. Attributes 0..kGlobalAttrs-1 are
// global (gEntries only), the others of variable scope (rEntries and zEntries).
using Model = std::map<long, std::map<int, std::map<long, Values>>>;

template <class T>
class EntryIndexModel : public GenerationFileTest<T> {
 protected:
  void CreateLayout() {
    ASSERT_NE(nullptr, this->Create("entries", 2));
    const long dimVarys[1] = {VARY}, sizes[1] = {2};
    for (long v = 0; v < kVars; ++v) {
      long num = -1;
      ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_RVAR, ("r" + std::to_string(next_)).c_str(), CDF_INT4, 1L, VARY,
                                   dimVarys, &num, FN_END));
      ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, ("z" + std::to_string(next_++)).c_str(), CDF_INT4, 1L, 1L,
                                   sizes, VARY, dimVarys, &num, FN_END));
    }
    for (int a = 0; a < kGlobalAttrs + kVarAttrs; ++a) {
      long num = -1;
      const long scope = a < kGlobalAttrs ? GLOBAL_SCOPE : VARIABLE_SCOPE;
      ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, ("a" + std::to_string(a)).c_str(), scope, &num, FN_END));
    }
  }

  static bool Global(long attr) { return attr < kGlobalAttrs; }

  // Writes entry `number` of a kind with `values` (1 or 2 INT4 values: a change of
  // count moves the entry).
  void Put(long attr, int kind, long number, const Values &values) {
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ATTR, attr, FN_SELECT, kSelectItem[kind], number, FN_PUT,
                                 kDataItem[kind], CDF_INT4, static_cast<long>(values.size()), values.data(), FN_END))
        << "put " << attr << "/" << kind << "/" << number;
    model_[attr][kind][number] = values;
  }

  void Delete(long attr, int kind, long number) {
    auto &list = model_[attr][kind];
    const bool present = list.count(number) != 0;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ATTR, attr, FN_SELECT, kSelectItem[kind], number, FN_END));
    const CDFstatus s = CallCDFlib(FN_DELETE, kSelectItem[kind], FN_END);
    ASSERT_EQ(present ? CDF_OK : NO_SUCH_ENTRY, s) << "delete " << attr << "/" << kind << "/" << number;
    list.erase(number);
  }

  // Deletes variable `number` of a list and creates a new one at the end, so the
  // counts stay: every variable-scope attribute loses that variable's entry and the
  // later entries of that kind move down one number.
  void DeleteVar(bool z, long number) {
    const long item = z ? IT_ZVAR : IT_RVAR;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, item, number, FN_DELETE, item, FN_END)) << "delete var " << number;
    for (auto &[attr, kinds] : model_) {
      if (Global(attr)) continue;
      auto &list = kinds[z ? kZ : kR];
      std::map<long, Values> renumbered;
      for (auto &[n, v] : list)
        if (n != number) renumbered[n > number ? n - 1 : n] = v;
      list.swap(renumbered);
    }
    // The lists as the deletion left them, before the create writes again.
    for (long a = kGlobalAttrs; a < kGlobalAttrs + kVarAttrs; ++a) ASSERT_NO_FATAL_FAILURE(CheckList(a, z ? kZ : kR));
    const long dimVarys[1] = {VARY}, sizes[1] = {2};
    long num = -1;
    const std::string name = (z ? "z" : "r") + std::to_string(next_++);
    if (z)
      ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, name.c_str(), CDF_INT4, 1L, 1L, sizes, VARY, dimVarys, &num,
                                   FN_END));
    else
      ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_RVAR, name.c_str(), CDF_INT4, 1L, VARY, dimVarys, &num, FN_END));
  }

  // One entry as the file answers, against the model.
  void CheckEntry(long attr, int kind, long number) {
    const auto &list = model_[attr][kind];
    const auto found = list.find(number);
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ATTR, attr, FN_SELECT, kSelectItem[kind], number, FN_END));
    long elems = -1;
    const CDFstatus s = CallCDFlib(FN_GET, kSpecItem[kind], &elems, FN_END);
    if (found == list.end()) {
      ASSERT_EQ(NO_SUCH_ENTRY, s) << "entry " << attr << "/" << kind << "/" << number << " should be absent";
      return;
    }
    ASSERT_EQ(CDF_OK, s) << "entry " << attr << "/" << kind << "/" << number;
    ASSERT_EQ(static_cast<long>(found->second.size()), elems);
    Values got(found->second.size(), -1);
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_GET, kDataItem[kind], got.data(), FN_END));
    ASSERT_EQ(found->second, got) << "entry " << attr << "/" << kind << "/" << number;
  }

  // Count and highest number of one list, and every number of its range.
  void CheckList(long attr, int kind) {
    const auto &list = model_[attr][kind];
    long count = -1, highest = -2;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ATTR, attr, FN_GET, kCountItem[kind], &count, FN_GET, kMaxItem[kind],
                                 &highest, FN_END));
    ASSERT_EQ(static_cast<long>(list.size()), count) << "count " << attr << "/" << kind;
    ASSERT_EQ(list.empty() ? -1 : list.rbegin()->first, highest) << "highest " << attr << "/" << kind;
    const long top = kind == kG ? kGEntries : kVars;
    for (long n = 0; n < top; ++n) ASSERT_NO_FATAL_FAILURE(CheckEntry(attr, kind, n));
  }

  void CheckAll() {
    for (long a = 0; a < kGlobalAttrs + kVarAttrs; ++a)
      for (const int kind : Global(a) ? std::vector<int>{kG} : std::vector<int>{kR, kZ})
        ASSERT_NO_FATAL_FAILURE(CheckList(a, kind));
  }

  void Run(int steps, std::uint32_t seed) {
    std::mt19937 gen(seed);
    for (int step = 0; step < steps; ++step) {
      const long attr = static_cast<long>(gen() % (kGlobalAttrs + kVarAttrs));
      const int kind = Global(attr) ? kG : (gen() % 2 ? kR : kZ);
      const long top = kind == kG ? kGEntries : kVars;
      const long number = static_cast<long>(gen() % top);
      const unsigned what = gen() % 20;
      if (what < 9) {
        Values values(1 + gen() % 2);
        for (auto &v : values) v = static_cast<std::int32_t>(gen() % 100000);
        ASSERT_NO_FATAL_FAILURE(Put(attr, kind, number, values));
      } else if (what < 18) {
        ASSERT_NO_FATAL_FAILURE(Delete(attr, kind, number));
      } else {
        ASSERT_NO_FATAL_FAILURE(DeleteVar(what == 19, static_cast<long>(gen() % kVars)));
      }
      // After every step: the list it touched whole, and one entry elsewhere.
      ASSERT_NO_FATAL_FAILURE(CheckList(attr, kind)) << "after step " << step;
      const long other = static_cast<long>(gen() % (kGlobalAttrs + kVarAttrs));
      const int otherKind = Global(other) ? kG : (gen() % 2 ? kR : kZ);
      ASSERT_NO_FATAL_FAILURE(CheckEntry(other, otherKind, static_cast<long>(gen() % kVars))) << "after step " << step;
    }
  }

  Model model_;
  long next_ = 0;
};

TYPED_TEST_SUITE(EntryIndexModel, FileGenerations);

TYPED_TEST(EntryIndexModel, AnswersAsTheModelThroughRandomEntryChangesAndAReopen) {
  ASSERT_NO_FATAL_FAILURE(this->CreateLayout());
  // Fill the lists first so the later steps work on long ones.
  std::mt19937 gen(7);
  for (long n = 0; n < kGEntries; ++n)
    ASSERT_NO_FATAL_FAILURE(this->Put(n % kGlobalAttrs, kG, n, {static_cast<std::int32_t>(gen() % 1000)}));
  for (long a = kGlobalAttrs; a < kGlobalAttrs + kVarAttrs; ++a)
    for (long n = 0; n < kVars; ++n) {
      ASSERT_NO_FATAL_FAILURE(this->Put(a, kR, n, {static_cast<std::int32_t>(n)}));
      ASSERT_NO_FATAL_FAILURE(this->Put(a, kZ, n, {static_cast<std::int32_t>(-n)}));
    }
  ASSERT_NO_FATAL_FAILURE(this->CheckAll());
  ASSERT_NO_FATAL_FAILURE(this->Run(600, 20261227));
  ASSERT_NO_FATAL_FAILURE(this->CheckAll());

  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  ASSERT_NE(nullptr, this->Open("entries"));
  ASSERT_NO_FATAL_FAILURE(this->CheckAll());
  ASSERT_NO_FATAL_FAILURE(this->Run(200, 99));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));

  // Read-only mode answers from its own cache of the file as written.
  ASSERT_NE(nullptr, this->Open("entries"));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_READ_ONLY_MODE, READONLY_MODE_ON, FN_END));
  ASSERT_NO_FATAL_FAILURE(this->CheckAll());
}

}  // namespace
}  // namespace cdf::test
