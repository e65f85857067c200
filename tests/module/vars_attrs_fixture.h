// A fixture for the variable and attribute routines: files made and closed through
// the module, then read back with CDFlib in the same process.
#pragma once

#include <string>
#include <vector>

#include "tests/module/module_fixture.h"

namespace cdfzem_test {

using cdf::test::CallCDFlib;

class VarsAttrsTest : public ModuleTest {
 protected:
  // CDF_CREATE's handle; the command must succeed.
  int32_t create(const std::string &path, std::vector<Keyword> keywords = {}, const Value *dims = nullptr) {
    std::vector<Arg> args{Value::str(path)};
    if (dims) args.emplace_back(*dims);
    CallResult r = h().call("CDF_CREATE", args, keywords);
    EXPECT_FALSE(r.stopped) << (r.stop ? r.stop->text : "");
    return r.stopped ? 0 : static_cast<int32_t>(r.result.as_int());
  }
  int32_t open(const std::string &path) {
    CallResult r = h().call("CDF_OPEN", {Value::str(path)});
    EXPECT_FALSE(r.stopped) << (r.stop ? r.stop->text : "");
    return r.stopped ? 0 : static_cast<int32_t>(r.result.as_int());
  }
  void close(int32_t handle) { expect_clean(h().call("CDF_CLOSE", {Value::i32(handle)})); }
  // A routine call that must return normally, leaving nothing behind.
  CallResult ok(const std::string &routine, const std::vector<Arg> &args, const std::vector<Keyword> &keywords = {}) {
    CallResult r = h().call(routine, args, keywords);
    expect_clean(r);
    return r;
  }
  // Opens a file with CDFlib, hands its identifier to f and closes it again.
  template <class F>
  void with_file(const std::string &path, F f) {
    CDFid id = nullptr;
    ASSERT_EQ(CallCDFlib(FN_OPEN, IT_CDF, path.c_str(), &id, FN_END), CDF_OK) << path;
    f(id);
    EXPECT_EQ(CallCDFlib(FN_SELECT, IT_CDF, id, FN_CLOSE, IT_CDF, FN_END), CDF_OK);
  }
  // The library's text of a status, through CDF_ERROR.
  std::string status_text(long status) {
    return h().call("CDF_ERROR", {Value::i32(static_cast<int32_t>(status))}).result.str_at();
  }
  static Value i32s(const std::vector<int32_t> &v) {
    return Value::array(ZEM_TYP_INT32, {static_cast<int64_t>(v.size())}, v);
  }
  static Value strs(const std::vector<std::string> &v) {
    return Value::strings_array({static_cast<int64_t>(v.size())}, v);
  }
  static Keyword on(const char *name) { return Keyword(name, Value::i32(1)); }
};

}  // namespace cdfzem_test
