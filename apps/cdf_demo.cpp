// Demonstration: creates a CDF with a few variables, attributes and entries, writes
// a minute of magnetometer data (a TT2000 epoch and a GZIP-compressed REAL4 [3]
// field) and asks for an MD5 checksum, closes it, opens it again read-only and
// prints what the library reports about it and the values read back.
//
// Usage: cdf_demo [directory]   (default: a new directory under /tmp, removed at the end)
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

const char *EncodingName(long encoding) {
  switch (encoding) {
    case NETWORK_ENCODING: return "NETWORK_ENCODING";
    case SUN_ENCODING: return "SUN_ENCODING";
    case VAX_ENCODING: return "VAX_ENCODING";
    case DECSTATION_ENCODING: return "DECSTATION_ENCODING";
    case SGI_ENCODING: return "SGI_ENCODING";
    case IBMPC_ENCODING: return "IBMPC_ENCODING";
    case IBMRS_ENCODING: return "IBMRS_ENCODING";
    case HOST_ENCODING: return "HOST_ENCODING";
    case MAC_ENCODING: return "MAC_ENCODING";
    case HP_ENCODING: return "HP_ENCODING";
    case NeXT_ENCODING: return "NeXT_ENCODING";
    case ALPHAOSF1_ENCODING: return "ALPHAOSF1_ENCODING";
    case ALPHAVMSd_ENCODING: return "ALPHAVMSd_ENCODING";
    case ALPHAVMSg_ENCODING: return "ALPHAVMSg_ENCODING";
    case ALPHAVMSi_ENCODING: return "ALPHAVMSi_ENCODING";
    case ARM_LITTLE_ENCODING: return "ARM_LITTLE_ENCODING";
    case ARM_BIG_ENCODING: return "ARM_BIG_ENCODING";
    case IA64VMSi_ENCODING: return "IA64VMSi_ENCODING";
    case IA64VMSd_ENCODING: return "IA64VMSd_ENCODING";
    case IA64VMSg_ENCODING: return "IA64VMSg_ENCODING";
    default: return "unknown encoding";
  }
}

const char *CompressionName(long type) {
  switch (type) {
    case COMPRESSION_NONE: return "none";
    case COMPRESSION_RLE: return "RLE";
    case COMPRESSION_HUFF: return "HUFF";
    case COMPRESSION_AHUFF: return "AHUFF";
    case COMPRESSION_GZIP: return "GZIP";
    default: return "unknown";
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
  // Static, so that the directory is also removed when Check ends the program.
  static const DemoDirectory dir(argc, argv, "cdf_demo");
  if (dir.path().empty()) return 1;
  const std::string path = dir.path() + "/demo";
  std::printf("creating %s.cdf\n", path.c_str());

  // Create: three zVariables, a global and a variable attribute with entries, and
  // an MD5 checksum, written when the file is closed.
  CDFid id = nullptr;
  long epochNum = 0, bNum = 0, labelNum = 0, num = 0, varys[1] = {VARY}, dims[1] = {3};
  long gzip[1] = {6};  // GZIP's one parameter: the level, 1 to 9
  Check(CDFlib(FN_CREATE, IT_CDF, path.c_str(), kNoDims, static_cast<long *>(nullptr), &id, FN_END), "create");
  Check(CDFlib(FN_SELECT, IT_CDF, id, FN_PUT, IT_CDF_CHECKSUM, MD5_CHECKSUM, FN_END), "MD5 checksum");
  Check(CDFlib(FN_CREATE, IT_ZVAR, "Epoch", CDF_TIME_TT2000, 1L, 0L, dims, VARY, varys, &epochNum, FN_END), "Epoch");
  Check(CDFlib(FN_CREATE, IT_ZVAR, "B_GSE", CDF_REAL4, 1L, 1L, dims, VARY, varys, &bNum, FN_PUT,
               IT_ZVAR_COMPRESSION, COMPRESSION_GZIP, gzip, FN_END),
        "B_GSE");
  Check(CDFlib(FN_CREATE, IT_ZVAR, "Label", CDF_CHAR, 8L, 0L, dims, NOVARY, varys, &labelNum, FN_END), "Label");
  const char title[] = "Demonstration file";
  const char units[] = "nT";
  Check(CDFlib(FN_CREATE, IT_ATTR, "TITLE", GLOBAL_SCOPE, &num, FN_SELECT, IT_GENTRY, 0L, FN_PUT, IT_GENTRY_DATA,
               CDF_CHAR, static_cast<long>(sizeof title - 1), title, FN_END),
        "TITLE");
  Check(CDFlib(FN_CREATE, IT_ATTR, "UNITS", VARIABLE_SCOPE, &num, FN_SELECT, IT_ZENTRY, bNum, FN_PUT, IT_ZENTRY_DATA,
               CDF_CHAR, static_cast<long>(sizeof units - 1), units, FN_END),
        "UNITS");

  // Values: one record a second for a minute from 2026-01-01T00:00:00 UTC. The field
  // steps through four values, so the average is (10 + 11 + 12 + 13) / 4 = 11.5 nT
  // in x; y and z are constant. computeTT2000 takes doubles, ended by TT2000_LIST_END.
  constexpr long kRecords = 60;
  long long epochs[kRecords];
  float field[kRecords][3];
  for (long r = 0; r < kRecords; ++r) {
    epochs[r] = computeTT2000(2026.0, 1.0, 1.0, 0.0, 0.0, static_cast<double>(r), TT2000_LIST_END);
    field[r][0] = 10.0f + static_cast<float>(r % 4);
    field[r][1] = -2.0f;
    field[r][2] = 5.0f;
  }
  const char label[] = "Bx,By,Bz";  // the 8 characters of the one record
  Check(CDFputVarAllRecordsByVarID(id, 1, epochNum, kRecords, epochs), "write Epoch");
  Check(CDFputVarAllRecordsByVarID(id, 1, bNum, kRecords, field), "write B_GSE");
  Check(CDFputVarRecordData(id, 1, labelNum, 0L, label), "write Label");
  // Close by selecting the file: FN_CLOSE IT_CDF closes the current CDF.
  Check(CDFlib(FN_SELECT, IT_CDF, id, FN_CLOSE, IT_CDF, FN_END), "close");

  // Open it again, read-only, and report.
  Check(CDFlib(FN_OPEN, IT_CDF, path.c_str(), &id, FN_SELECT, IT_CDF_READ_ONLY_MODE, READONLY_MODE_ON, FN_END),
        "open");
  long version = 0, release = 0, increment = 0, encoding = 0, majority = 0, format = 0, numZ = 0, numAttrs = 0,
       checksum = 0;
  Check(CDFlib(FN_GET, IT_CDF_VERSION, &version, IT_CDF_RELEASE, &release, IT_CDF_INCREMENT, &increment,
               IT_CDF_ENCODING, &encoding, IT_CDF_MAJORITY, &majority, IT_CDF_FORMAT, &format, IT_CDF_NUM_ZVARS,
               &numZ, IT_CDF_NUM_ATTRS, &numAttrs, IT_CDF_CHECKSUM, &checksum, FN_END),
        "file facts");
  std::printf("version %ld.%ld.%ld, %s, %s, %s\n", version, release, increment, EncodingName(encoding),
              majority == ROW_MAJOR ? "row major" : "column major", format == SINGLE_FILE ? "single file" : "multi file");
  // FN_CONFIRM IT_CDF_CHECKSUM computes the digest of the file now and compares it with
  // the stored one (CHECKSUM_ERROR when they differ).
  if (checksum == MD5_CHECKSUM) {
    Check(CDFlib(FN_CONFIRM, IT_CDF_CHECKSUM, FN_END), "checksum");
    std::printf("checksum: MD5, verified\n");
  } else {
    std::printf("checksum: %s\n", checksum == CHECKSUM_NONE ? "none" : "other");
  }
  std::printf("%ld zVariables:\n", numZ);
  for (long n = 0; n < numZ; ++n) {
    char name[CDF_VAR_NAME_LEN256 + 1] = {0};
    long type = 0, elems = 0, numDims = 0, sizes[CDF_MAX_DIMS] = {0}, maxRec = 0, ctype = 0, pct = 0;
    long parms[4] = {0};  // the compression's parameters: GZIP has one, its level
    Check(CDFlib(FN_SELECT, IT_ZVAR, n, FN_GET, IT_ZVAR_NAME, name, IT_ZVAR_DATATYPE, &type, IT_ZVAR_NUM_ELEMS,
                 &elems, IT_ZVAR_NUM_DIMS, &numDims, IT_ZVAR_DIM_SIZES, sizes, IT_ZVAR_MAX_REC, &maxRec,
                 IT_ZVAR_COMPRESSION, &ctype, parms, &pct, FN_END),
          "variable facts");
    std::printf("  %ld %-6s %s x %ld, %ld dimension(s)", n, name, TypeName(type), elems, numDims);
    for (long d = 0; d < numDims; ++d) std::printf(" [%ld]", sizes[d]);
    std::printf(", highest record %ld", maxRec);
    // The percentage is the stored size of the records against their size uncompressed.
    if (ctype != COMPRESSION_NONE)
      std::printf(", %s level %ld, stored in %ld%% of its size", CompressionName(ctype), parms[0], pct);
    std::printf("\n");
  }

  // The values read back.
  long numRecs = 0;
  void *times = nullptr, *values = nullptr;
  Check(CDFreadzVarDataByVarID(id, epochNum, &numRecs, &times), "read Epoch");
  char first[31] = {0}, last[31] = {0};
  if (numRecs > 0) {
    encodeTT2000(static_cast<long long *>(times)[0], first, 4L);  // style 4, passed as a long
    encodeTT2000(static_cast<long long *>(times)[numRecs - 1], last, 4L);
  }
  std::printf("Epoch: %ld records, %s to %s\n", numRecs, first, last);
  Check(CDFreadzVarDataByVarID(id, bNum, &numRecs, &values), "read B_GSE");
  double sum[3] = {0, 0, 0};
  const float *b = static_cast<const float *>(values);
  for (long r = 0; r < numRecs; ++r)
    for (int k = 0; k < 3; ++k) sum[k] += b[3 * r + k];
  if (numRecs > 0)
    std::printf("B_GSE: %ld records, the first [%.1f, %.1f, %.1f], the average [%.2f, %.2f, %.2f] nT\n", numRecs,
                b[0], b[1], b[2], sum[0] / numRecs, sum[1] / numRecs, sum[2] / numRecs);
  CDFdataFree(times);
  CDFdataFree(values);
  char text[9] = {0};
  Check(CDFgetVarRecordData(id, 1, labelNum, 0L, text), "read Label");
  std::printf("Label: \"%s\"\n", text);

  std::printf("%ld attributes:\n", numAttrs);
  for (long a = 0; a < numAttrs; ++a) {
    char name[CDF_ATTR_NAME_LEN256 + 1] = {0};
    long scope = 0;
    Check(CDFlib(FN_SELECT, IT_ATTR, a, FN_GET, IT_ATTR_NAME, name, IT_ATTR_SCOPE, &scope, FN_END), "attribute");
    std::printf("  %ld %-6s %s\n", a, name, scope == GLOBAL_SCOPE ? "global" : "variable");
    const bool global = scope == GLOBAL_SCOPE;
    for (long e = 0; e < (global ? 1 : numZ); ++e) {
      long elems = 0;
      char entry[257] = {0};
      const long selectItem = global ? IT_GENTRY : IT_ZENTRY;
      // An entry that is not there answers an error (NO_SUCH_ENTRY): skip it.
      if (CDFlib(FN_SELECT, selectItem, e, FN_GET, global ? IT_GENTRY_NUM_ELEMS : IT_ZENTRY_NUM_ELEMS, &elems,
                 FN_END) < -2000)
        continue;
      if (elems > 256) continue;
      Check(CDFlib(FN_GET, global ? IT_GENTRY_DATA : IT_ZENTRY_DATA, entry, FN_END), "entry");
      std::printf("    entry %ld: \"%s\"\n", e, entry);
    }
  }
  Check(CDFlib(FN_SELECT, IT_CDF, id, FN_CLOSE, IT_CDF, FN_END), "close");
  std::printf("closed\n");

  return ModuleStep(dir.path());
}
