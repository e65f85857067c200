// Demonstration of the ZEM module: loads it into the host stand-in and runs a short
// session through its routines, printing every routine's result and every message
// the module raised: create a file (CLOBBER, dimensions), ask for an MD5 checksum,
// read its version, close it, write five records of a variable with CDF_VARPUT, open
// the file again read-only, inquire, read two of the records back in column order,
// turn a status into its text, close. Along the way it says how the dimensions are
// ordered and where CDF_INQUIRE's numbers come from.
//
// Usage: zem_demo [directory]   (default: a new directory under /tmp, removed at the end)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cdf.h"
#include "demo_directory.h"
#include "zem_harness.h"

namespace {

using zemhost::Arg;
using zemhost::CallResult;
using zemhost::Keyword;
using zemhost::Value;

// Prints a command's messages; ends the program when the command was stopped.
CallResult show(const std::string &what, CallResult r) {
  std::printf("%s\n", what.c_str());
  for (const zemhost::Message &m : r.messages) std::printf("  message %s: %s\n", m.name.c_str(), m.text.c_str());
  if (r.stopped) {
    std::printf("  (the command was ended)\n");
    std::exit(1);
  }
  return r;
}

std::string text_of(const Value &v) {
  if (v.kind == Value::Kind::Array) {
    std::string s = "[";
    for (size_t i = 0; i < v.count(); ++i) s += (i ? ", " : "") + std::to_string(v.as_int(i));
    return s + "]";
  }
  if (v.type == ZEM_TYP_TEXT) return "\"" + v.str_at() + "\"";
  return std::to_string(v.as_int());
}

}  // namespace

int main(int argc, char **argv) {
  // Static, so that the directory is also removed when show() ends the program.
  static const DemoDirectory dir(argc, argv, "zem_demo");
  if (dir.path().empty()) return 1;
  const std::string path = dir.path() + "/session.cdf";

  zemhost::Harness h;
  zemhost::LoadResult loaded = h.load(CDF_MODULE_PATH);
  if (!loaded.opened || loaded.entry_result != 1) {
    std::printf("the module did not load: %s\n", loaded.error.c_str());
    return 1;
  }
  std::printf("ZEM_Load: %d (routines and the message block ZEM_MBLK_CDF registered)\n", loaded.entry_result);

  const CallResult made =
      show("CDF_CREATE('" + path + "', [3, 4], /CLOBBER)",
           h.call("CDF_CREATE", {Value::str(path), Value::array<int32_t>(ZEM_TYP_INT32, {2}, {3, 4})},
                  {Keyword("CLOBBER", Value::i32(1))}));
  const Value handle = Value::i32(static_cast<int32_t>(made.result.as_int()));
  std::printf("  handle %s\n", text_of(handle).c_str());

  show("CDF_SET_MD5CHECKSUM, handle", h.call("CDF_SET_MD5CHECKSUM", {handle}));

  zemhost::Variable &version = h.var("version"), &release = h.var("release"), &copyright = h.var("copyright"),
                    &increment = h.var("increment");
  show("CDF_DOC, handle, version, release, copyright, INCREMENT=increment",
       h.call("CDF_DOC", {handle, version, release, copyright}, {Keyword("INCREMENT", increment)}));
  std::printf("  version %s.%s.%s\n", text_of(version.get()).c_str(), text_of(release.get()).c_str(),
              text_of(increment.get()).c_str());
  std::string notice = copyright.get().str_at();
  notice.erase(0, notice.find_first_not_of("\n "));
  std::printf("  copyright %s\n", notice.substr(0, notice.find('\n')).c_str());

  show("CDF_CLOSE, handle", h.call("CDF_CLOSE", {handle}));

  const CallResult writing = show("CDF_OPEN('" + path + "')", h.call("CDF_OPEN", {Value::str(path)}));
  const Value w = Value::i32(static_cast<int32_t>(writing.result.as_int()));
  // DIMENSIONS in ZEM order (first dimension fastest): the row-major file's 3 x 4.
  show("CDF_VARCREATE, handle, 'grid', ['VARY', 'VARY'], DIMENSIONS=[4, 3], /CDF_INT4",
       h.call("CDF_VARCREATE", {w, Value::str("grid"), Value::strings_array({2}, {"VARY", "VARY"})},
              {Keyword("DIMENSIONS", Value::array<int32_t>(ZEM_TYP_INT32, {2}, {4, 3})),
               Keyword("CDF_INT4", Value::i32(1))}));
  std::printf("  DIMENSIONS are in ZEM order, first dimension fastest: [4, 3] makes grid a zVariable\n"
              "  of 3 x 4 values in the row-major file (3 rows of 4)\n");
  // Record r holds 12r + 4i + j at the file's (i, j): a ZEM array of 4 x 3 x 5
  // (first dimension fastest) is the row-major file's five records in order.
  std::vector<int32_t> values(60);
  for (int32_t k = 0; k < 60; ++k) values[static_cast<size_t>(k)] = k;
  show("CDF_VARPUT, handle, 'grid', INDGEN(4, 3, 5)",
       h.call("CDF_VARPUT", {w, Value::str("grid"), Value::array(ZEM_TYP_INT32, {4, 3, 5}, values)}));
  show("CDF_CLOSE, handle", h.call("CDF_CLOSE", {w}));

  const CallResult opened =
      show("CDF_OPEN('" + path + "', /READONLY)", h.call("CDF_OPEN", {Value::str(path)}, {Keyword("READONLY", Value::i32(1))}));
  const Value again = Value::i32(static_cast<int32_t>(opened.result.as_int()));
  std::printf("  handle %s (the record of the closed file, used again)\n", text_of(again).c_str());

  const CallResult inq = show("CDF_INQUIRE(handle)", h.call("CDF_INQUIRE", {again}));
  for (const std::string &tag : inq.result.tag_names)
    std::printf("  %-9s %s\n", tag.c_str(), text_of(inq.result.tag(tag)).c_str());
  std::printf("  NDIMS and DIM are the file's rDimensions, the %s given to CDF_CREATE, which only\n"
              "  rVariables have: not grid's dimensions (a zVariable has its own, see CDF_VARINQ below).\n"
              "  MAXREC is the highest record of the file's rVariables (NVARS: %s), not of its zVariables.\n",
              text_of(inq.result.tag("DIM")).c_str(), text_of(inq.result.tag("NVARS")).c_str());

  const CallResult varinq = show("CDF_VARINQ(handle, 'grid')", h.call("CDF_VARINQ", {again, Value::str("grid")}));
  std::printf("  IS_ZVAR %s, DIM %s (ZEM order: the file's 3 x 4)\n", text_of(varinq.result.tag("IS_ZVAR")).c_str(),
              text_of(varinq.result.tag("DIM")).c_str());
  zemhost::Variable &info = h.var("info");
  show("CDF_CONTROL, handle, VARIABLE='grid', /ZVARIABLE, GET_VAR_INFO=info",
       h.call("CDF_CONTROL", {again},
              {Keyword("VARIABLE", Value::str("grid")), Keyword("ZVARIABLE", Value::i32(1)),
               Keyword("GET_VAR_INFO", info)}));
  std::printf("  grid's highest record: MAXREC %s (five records were written)\n",
              text_of(info.get().tag("MAXREC")).c_str());

  zemhost::Variable &grid = h.var("grid");
  show("CDF_VARGET, handle, 'grid', grid, REC_START=3, REC_COUNT=2, /TO_COLUMN_MAJOR",
       h.call("CDF_VARGET", {again, Value::str("grid"), grid},
              {Keyword("REC_START", Value::i64(3)), Keyword("REC_COUNT", Value::i64(2)),
               Keyword("TO_COLUMN_MAJOR", Value::i32(1))}));
  const Value got = grid.get();
  std::string dims;
  for (int64_t d : got.dims) dims += (dims.empty() ? "" : " x ") + std::to_string(d);
  std::printf("  grid: %s, element [i, j, r] is the file's (i, j) of record 3 + r:\n  %s\n", dims.c_str(),
              text_of(got).c_str());

  const CallResult text = show("CDF_ERROR(-2013)", h.call("CDF_ERROR", {Value::i32(-2013)}));
  std::printf("  %s\n", text.result.str_at().c_str());

  show("CDF_CLOSE, handle", h.call("CDF_CLOSE", {again}));
  // A handle that names no open file ends the command with message 0.
  CallResult stale = h.call("CDF_INQUIRE", {again});
  std::printf("CDF_INQUIRE(handle) after the close\n");
  for (const zemhost::Message &m : stale.messages) std::printf("  message %s: %s\n", m.name.c_str(), m.text.c_str());
  return 0;
}
