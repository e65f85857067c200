// The item vocabulary of CDFlib: every item code with its argument words under each
// function code that serves it. The rows are generated into item_table.inc by
// scripts/gen_items.py from engine/ops/dispatch/items.txt, which also writes docs/items.md.
#include "engine/ops/dispatch/cdflib.h"

#include <algorithm>
#include <cstddef>

namespace cdf {
namespace {

// One item: its code, name and argument words per function code (-1: not served).
struct ItemRow {
  long code;
  const char *name;
  int words[kFunctionCount];  // by function code - FN_CREATE
};

constexpr ItemRow kItems[] = {
#define CDF_ITEM_ROW(code, name, cre, ope, del, clo, sel, con, get, put, sav) \
  {code, name, {cre, ope, del, clo, sel, con, get, put, sav}},
#include "engine/ops/dispatch/item_table.inc"
#undef CDF_ITEM_ROW
};

constexpr bool Ascending() {
  for (std::size_t i = 1; i < sizeof kItems / sizeof kItems[0]; ++i)
    if (kItems[i - 1].code >= kItems[i].code) return false;
  return true;
}
static_assert(Ascending(), "the item table is kept in ascending code order");

// Item codes count up from 1 in the table's order, so a code is looked up at its own
// row; the others (the codes past the numbered run, and words that are no item at
// all, which the dispatcher asks about too) are searched by halves.
const ItemRow *FindItem(long item) {
  constexpr long kRows = static_cast<long>(sizeof kItems / sizeof kItems[0]);
  if (item >= 1 && item <= kRows && kItems[item - 1].code == item) return &kItems[item - 1];
  const ItemRow *end = kItems + kRows;
  const ItemRow *row = std::lower_bound(kItems, end, item, [](const ItemRow &r, long code) { return r.code < code; });
  return row != end && row->code == item ? row : nullptr;
}

}  // namespace

int ItemArgWords(long function, long item) {
  if (function < FN_CREATE || function > FN_SAVE) return -1;
  const ItemRow *row = FindItem(item);
  return row == nullptr ? -1 : row->words[function - FN_CREATE];
}

const char *ItemName(long item) {
  const ItemRow *row = FindItem(item);
  return row == nullptr ? nullptr : row->name;
}

}  // namespace cdf
