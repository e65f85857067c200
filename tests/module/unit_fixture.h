// A fixture for tests of the module's own functions linked into the test: the
// module's message block is defined for them (no module is loaded), and a harness
// runs their calls as commands.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "cdf.h"
#include "spine.h"
#include "tables.h"
#include "zem_harness.h"

namespace cdfzem_test {

class ModuleUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    zemcdf::zem_cdf_msg_block = ZEM_MessageDefineBlock("ZEM_MBLK_CDF", zemcdf::kMessageCount, zemcdf::msg_arr);
    ASSERT_NE(zemcdf::zem_cdf_msg_block, nullptr);
  }
  // The library's text of a status.
  static std::string text(CDFstatus s) {
    char t[CDF_STATUSTEXT_LEN + 1] = {};
    CDFstatusText(s, t);
    return t;
  }
  zemhost::Harness h;
};

}  // namespace cdfzem_test
