// Demonstration: creates a CDF with a few variables, attributes and entries, closes
// it, opens it again and prints what the library reports about it.
//
// Usage: cdf_demo [directory]   (default: a new directory under /tmp)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cdf.h"
#include "demo_directory.h"
#include "demo_variables_attributes.h"

namespace {

// Every CDFlib argument is one 64-bit word: integers go as long, the rest as pointers.
constexpr long kNoDims = 0;

// Prints the status text of a failed step and ends the program.
void Check(CDFstatus status, const char *step) {
  if (status == CDF_OK) return;
  char text[CDF_STATUSTEXT_LEN + 1];
  CDFstatusText(status, text);
  std::printf("%s: %s\n", step, text);
  if (status < -2000) std::exit(1);
}

const char *TypeName(long type) {
  switch (type) {
    case CDF_INT4: return "CDF_INT4";
    case CDF_REAL4: return "CDF_REAL4";
    case CDF_REAL8: return "CDF_REAL8";
    case CDF_CHAR: return "CDF_CHAR";
    case CDF_TIME_TT2000: return "CDF_TIME_TT2000";
    default: return "other";
  }
}

// The module's shared object beside this program (both are built into one folder).
std::string ModulePath() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "libzemcdf.so";
  std::string path(self, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1) + "libzemcdf.so";
}

// The module step: a session through the module's routines.
int ModuleStep(const std::string &dir) {
  zemhost::Harness h;
  zemhost::LoadResult lr = h.load(ModulePath());
  if (!lr.opened || lr.entry_result != 1) {
    std::printf("module not loaded: %s\n", lr.error.c_str());
    return 1;
  }
  return demo::RunVariablesAndAttributes(h, dir + "/module_demo") ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  const std::string dir = demo_directory(argc, argv, "cdf_demo");
  if (dir.empty()) return 1;
  const std::string path = dir + "/demo";
  std::printf("creating %s.cdf\n", path.c_str());

  // Create: three zVariables, a global and a variable attribute with entries.
  CDFid id = nullptr;
  long num = 0, varys[1] = {VARY}, dims[1] = {3};
  Check(CDFlib(FN_CREATE, IT_CDF, path.c_str(), kNoDims, static_cast<long *>(nullptr), &id, FN_END), "create");
  Check(CDFlib(FN_CREATE, IT_ZVAR, "Epoch", CDF_TIME_TT2000, 1L, 0L, dims, VARY, varys, &num, FN_END), "Epoch");
  Check(CDFlib(FN_CREATE, IT_ZVAR, "B_GSE", CDF_REAL4, 1L, 1L, dims, VARY, varys, &num, FN_END), "B_GSE");
  Check(CDFlib(FN_CREATE, IT_ZVAR, "Label", CDF_CHAR, 8L, 0L, dims, NOVARY, varys, &num, FN_END), "Label");
  const char title[] = "Demonstration file";
  const char units[] = "nT";
  Check(CDFlib(FN_CREATE, IT_ATTR, "TITLE", GLOBAL_SCOPE, &num, FN_SELECT, IT_GENTRY, 0L, FN_PUT, IT_GENTRY_DATA,
               CDF_CHAR, static_cast<long>(sizeof title - 1), title, FN_END),
        "TITLE");
  Check(CDFlib(FN_CREATE, IT_ATTR, "UNITS", VARIABLE_SCOPE, &num, FN_SELECT, IT_ZENTRY, 1L, FN_PUT, IT_ZENTRY_DATA,
               CDF_CHAR, static_cast<long>(sizeof units - 1), units, FN_END),
        "UNITS");
  Check(CDFlib(FN_CLOSE, IT_CDF, FN_END), "close");

  // Open it again and report.
  Check(CDFlib(FN_OPEN, IT_CDF, path.c_str(), &id, FN_END), "open");
  long version = 0, release = 0, increment = 0, encoding = 0, majority = 0, format = 0, numZ = 0, numAttrs = 0;
  Check(CDFlib(FN_GET, IT_CDF_VERSION, &version, IT_CDF_RELEASE, &release, IT_CDF_INCREMENT, &increment,
               IT_CDF_ENCODING, &encoding, IT_CDF_MAJORITY, &majority, IT_CDF_FORMAT, &format, IT_CDF_NUM_ZVARS,
               &numZ, IT_CDF_NUM_ATTRS, &numAttrs, FN_END),
        "file facts");
  std::printf("version %ld.%ld.%ld, encoding %ld, %s, %s\n", version, release, increment, encoding,
              majority == ROW_MAJOR ? "row major" : "column major", format == SINGLE_FILE ? "single file" : "multi file");
  std::printf("%ld zVariables:\n", numZ);
  for (long n = 0; n < numZ; ++n) {
    char name[CDF_VAR_NAME_LEN256 + 1] = {0};
    long type = 0, elems = 0, numDims = 0, sizes[CDF_MAX_DIMS] = {0}, maxRec = 0;
    Check(CDFlib(FN_SELECT, IT_ZVAR, n, FN_GET, IT_ZVAR_NAME, name, IT_ZVAR_DATATYPE, &type, IT_ZVAR_NUM_ELEMS,
                 &elems, IT_ZVAR_NUM_DIMS, &numDims, IT_ZVAR_DIM_SIZES, sizes, IT_ZVAR_MAX_REC, &maxRec, FN_END),
          "variable facts");
    std::printf("  %ld %-6s %s x %ld, %ld dimension(s)", n, name, TypeName(type), elems, numDims);
    for (long d = 0; d < numDims; ++d) std::printf(" [%ld]", sizes[d]);
    std::printf(", highest record %ld\n", maxRec);
  }
  std::printf("%ld attributes:\n", numAttrs);
  for (long a = 0; a < numAttrs; ++a) {
    char name[CDF_ATTR_NAME_LEN256 + 1] = {0};
    long scope = 0;
    Check(CDFlib(FN_SELECT, IT_ATTR, a, FN_GET, IT_ATTR_NAME, name, IT_ATTR_SCOPE, &scope, FN_END), "attribute");
    std::printf("  %ld %-6s %s\n", a, name, scope == GLOBAL_SCOPE ? "global" : "variable");
    const bool global = scope == GLOBAL_SCOPE;
    for (long e = 0; e < (global ? 1 : numZ); ++e) {
      long elems = 0;
      char text[257] = {0};
      const long selectItem = global ? IT_GENTRY : IT_ZENTRY;
      if (CDFlib(FN_SELECT, selectItem, e, FN_GET, global ? IT_GENTRY_NUM_ELEMS : IT_ZENTRY_NUM_ELEMS, &elems,
                 FN_END) != CDF_OK)
        continue;
      if (elems > 256) continue;
      Check(CDFlib(FN_GET, global ? IT_GENTRY_DATA : IT_ZENTRY_DATA, text, FN_END), "entry");
      std::printf("    entry %ld: \"%s\"\n", e, text);
    }
  }
  Check(CDFlib(FN_CLOSE, IT_CDF, FN_END), "close");
  std::printf("closed\n");

  return ModuleStep(dir);
}
