// The module's message and keyword tables, record by record, against the lists of
// the module's documentation typed in here.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "keywords.h"
#include "tests/module/module_fixture.h"
#include "spine.h"
#include "tables.h"

namespace cdfzem_test {
namespace {

struct MessageRow {
  const char *name, *format;
};

// The message block ZEM_MBLK_CDF in number order, texts exactly as documented
// (leading blanks, "a unknown", "out side" included).
const MessageRow kMessages[] = {
    {"ZEM_M_CDF_BADID", "%NInvalid CDFid: %ld"},
    {"ZEM_M_CDF_BAD_GZIP", "%NInvalid GZIP compression level (valid range is 1-9): %ld"},
    {"ZEM_M_CDF_ERROR", "%NCDF file error. %s"},
    {"ZEM_M_CDF_WARNING", "%NWarning, function did not complete as expected: %s"},
    {"ZEM_M_CDF_INFO", "%NFunction completed but: %s %s"},
    {"ZEM_M_CDF_LIB_SYNTAX", "%NError at argument %d. %s."},
    {"ZEM_M_CDF_BADATTRID", "%NFile format error. Attribute %s has a unknown type."},
    {"ZEM_M_CDF_TOOMUCH", "%NCannot write %d elements. The data area is not that big."},
    {"ZEM_M_CDF_VARNOTFOUND", "%NCannot find variable: %s."},
    {"ZEM_M_CDF_ATTNOTFOUND", "%NCannot find attribute: %s."},
    {"ZEM_M_CDF_UNSUPPORTEDTYPE", "%NAttempt to write unsupported data type: %s."},
    {"ZEM_M_CDF_UNSUPPORTED_COMPTYPE", "%NUnsupported compression type: %s."},
    {"ZEM_M_CDF_NOTENOUGHCOUNT", "%NInsufficient number of entries in COUNT: %s."},
    {"ZEM_M_CDF_NOTENOUGHINTERVAL", "%NInsufficient number of entries in INTERVAL: %s."},
    {"ZEM_M_CDF_NOTENOUGHOFFSET", "%NInsufficient number of entries in OFFSET: %s."},
    {"ZEM_M_CDF_BADVARIANCE", "%NDimensional variance must have 1 element for each CDF dimension: %s."},
    {"ZEM_M_CDF_BADVARIANCENOARG", "%NDimensional variance must have 1 element for each CDF dimension."},
    {"ZEM_M_CDF_TOOMANYDIMS", "%NValue array has too many dimensions: %s."},
    {"ZEM_M_CDF_TOOMANYDECODES", "%NToo many decodings chosen."},
    {"ZEM_M_CDF_TOOMANYENCODES", "%NToo many encodings chosen."},
    {"ZEM_M_CDF_TOOMANYTYPES", "%NToo many types specified."},
    {"ZEM_M_CDF_MUSTSPECIFYVAR", "%NMust specify a variable via VARIABLE keyword."},
    {"ZEM_M_CDF_MUSTSPECIFYATT", "%NMust specify an attribute via ATTRIBUTE keyword."},
    {"ZEM_M_CDF_CONVERTING", "%NWarning: converting %s."},
    {"ZEM_M_CDF_BADDIMFIRST",
     "%NWarning: First dimension of data is larger than NumElem in CDF declaration - extra data is truncated."},
    {"ZEM_M_CDF_BADEPOCHTYPE", "%NBAD Epoch Type, Epoch must either be 0,1,2,3 or 4."},
    {"ZEM_M_CDF_BADEPOCHSTRING", "%NBAD Epoch String."},
    {"ZEM_M_CDF_BADEPOCHKEY", "%NMust specify /BREAKDOWN_EPOCH, or /COMPUTE_EPOCH."},
    {"ZEM_M_CDF_RECTOOMANYDIMS", "%N%s: Cannot read record. Too many dimensions."},
    {"ZEM_M_CDF_RECTOOMANYDIMSMULTI", "%N%s: Dimensionality too high to read multiple records."},
    {"ZEM_M_CDF_ILLEGAL_EPOCH_VALUE", "%N Illegal epoch value encountered."},
    {"ZEM_M_CDF_READONLY_IGNORED", "%N%s: Warning - opening a file in READONLY mode ignored."},
    {"ZEM_M_CDF_MALLOC_ERROR", "%N Malloc allocation error encountered."},
    {"ZEM_M_CDF_ILLEGAL_TT2000_VALUE", "%N Illegal tt2000 value encountered."},
    {"ZEM_M_CDF_BADEPOCHDATATYPE", "%N BAD Epoch Data Type for this routine."},
    {"ZEM_M_CDF_WARNFLOATEPOCH", "%N Float Epoch may not provide the precise date/time- use double."},
    {"ZEM_M_CDF_ONLYFORFULLRECORDS", "%NOnly full record reads can use /TO_COLUMN_MAJOR keyword."},
    {"ZEM_M_CDF_DATATYPEMISMATCHED", "%NData and the specified CDF type mismatched."},
    {"ZEM_M_CDF_DATAVALUEOUTOFRANGE", "%NData value is out side of the valid ranges for its type."},
    {"ZEM_M_CDF_TOOMANYKEYWORDS", "%NToo many key words."},
    {"ZEM_M_CDF_BADEPOCHUNIXDATATYPE", "%N BAD Epoch or Unix time Data Type for this routine."},
    {"ZEM_M_CDF_BADJULDAYDATATYPE", "%NMust specify /EPOCH, /LONGEPOCH or /TT2000."},
    {"ZEM_M_CDF_MUTUALEXCLUSIVEKWS", "%N%s and %s are mutually exclusive keywords."},
    {"ZEM_M_CDF_ONLY1ALLOWEDKEYWORDS", "%NOnly one of the keywords is allowed: %s."},
    {"ZEM_M_CDF_FUNCTIONNOTAVAILABLE", "%NThis function is not available prior to ZEM 8.3 version."},
};

TEST(ModuleTables, MessagesInNumberOrder) {
  ASSERT_EQ(std::size(kMessages), 45u);
  ASSERT_EQ(zemcdf::kMessageCount, 45);
  for (size_t i = 0; i < std::size(kMessages); ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(zemcdf::msg_arr[i].name, kMessages[i].name);
    EXPECT_STREQ(zemcdf::msg_arr[i].format, kMessages[i].format);
  }
}

// Each table's keywords in strcmp order as documented, with the kind of each:
// S switch, Z value zeroed before each parse, P plain value, I input variable,
// O output variable, A array.
struct TableRow {
  const char *table;
  bool leading_empty;
  std::vector<std::pair<std::string, char>> keywords;
};

std::vector<std::pair<std::string, char>> create_keywords() {
  std::vector<std::pair<std::string, char>> v;
  const char *stems[] = {"ALPHAOSF1", "ALPHAVMSD", "ALPHAVMSG", "ARM_BIG", "ARM_LITTLE", "CLOBBER", "COL_MAJOR",
                         "DECSTATION", "HOST", "HP", "IA64VMSD", "IA64VMSG", "IA64VMSI", "IBMPC", "IBMRS", "MAC",
                         "MIPSEB", "MIPSEL", "MULTI_FILE", "NETWORK", "NEXT", "ROW_MAJOR", "SGI", "SINGLE_FILE",
                         "SUN", "VAX"};
  for (const char *s : stems) {
    std::string stem = s;
    if (stem == "CLOBBER" || stem == "COL_MAJOR" || stem == "MULTI_FILE" || stem == "ROW_MAJOR" ||
        stem == "SINGLE_FILE") {
      v.push_back({stem, 'S'});
    } else {
      v.push_back({stem + "_DECODING", 'S'});
      v.push_back({stem + "_ENCODING", 'S'});
    }
  }
  return v;
}

const std::vector<std::pair<std::string, char>> kTypeSwitches = {
    {"CDF_BYTE", 'S'},  {"CDF_CHAR", 'S'},        {"CDF_DOUBLE", 'S'},  {"CDF_EPOCH", 'S'},
    {"CDF_FLOAT", 'S'}, {"CDF_INT1", 'S'},        {"CDF_INT2", 'S'},    {"CDF_INT4", 'S'},
    {"CDF_INT8", 'S'},  {"CDF_LONG_EPOCH", 'S'},  {"CDF_REAL4", 'S'},   {"CDF_REAL8", 'S'},
    {"CDF_TIME_TT2000", 'S'}, {"CDF_UCHAR", 'S'}, {"CDF_UINT1", 'S'},   {"CDF_UINT2", 'S'},
    {"CDF_UINT4", 'S'},
};

std::vector<std::pair<std::string, char>> with(std::vector<std::pair<std::string, char>> a,
                                               const std::vector<std::pair<std::string, char>> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<TableRow> documented_tables() {
  return {
      {"create_kwd", true, create_keywords()},
      {"open_kwd", false, {{"READONLY", 'S'}}},
      {"increment_kwd", false, {{"INCREMENT", 'O'}}},
      {"backward_kwd", false, {{"NO", 'Z'}, {"YES", 'Z'}}},
      {"validate_kwd", false, {{"NO", 'Z'}, {"YES", 'Z'}}},
      {"md5checksum_kwd", false, {{"REMOVE", 'Z'}}},
      {"zvar_kwd", false, {{"ZVARIABLE", 'S'}}},
      {"attcreate_kwd", false, {{"GLOBAL_SCOPE", 'S'}, {"VARIABLE_SCOPE", 'S'}}},
      {"attput_kwd", false, with(kTypeSwitches, {{"ZVARIABLE", 'S'}})},
      {"attget_kwd", false, {{"CDF_TYPE", 'O'}, {"ZVARIABLE", 'S'}}},
      {"attget_entry_kwd", false, {{"ATTRIBUTE_NAME", 'O'}, {"CDF_TYPE", 'O'}, {"GLOBAL_SCOPE", 'S'}, {"ZVARIABLE", 'S'}}},
      {"varcreate_kwd", true,
       with(with({{"ALLOCATERECS", 'P'}}, kTypeSwitches),
            {{"DIMENSIONS", 'A'}, {"NUMELEM", 'P'}, {"REC_NOVARY", 'S'}, {"REC_VARY", 'S'}, {"ZVARIABLE", 'S'}})},
      {"putget_keywords", true,
       {{"COUNT", 'I'}, {"INTERVAL", 'I'}, {"OFFSET", 'I'}, {"REC_COUNT", 'P'}, {"REC_INTERVAL", 'P'},
        {"REC_START", 'Z'}, {"STRING", 'Z'}, {"TO_COLUMN_MAJOR", 'Z'}, {"ZVARIABLE", 'Z'}}},
      {"encode_epoch_kwd", false, {{"EPOCH", 'Z'}}},
      {"tt2000_kwd", false, {{"BREAKDOWN_EPOCH", 'S'}, {"COMPUTE_EPOCH", 'S'}, {"TOINTEGER", 'S'}, {"TT2000", 'S'}}},
      {"epoch16_kwd", false, {{"BREAKDOWN_EPOCH", 'S'}, {"COMPUTE_EPOCH", 'S'}}},
      {"epoch_kwd", false, {{"BREAKDOWN_EPOCH", 'S'}, {"COMPUTE_EPOCH", 'S'}, {"TOINTEGER", 'S'}, {"TT2000", 'S'}}},
      {"epoch_diff_kwd", false, {{"MICRO_SECONDS", 'S'}, {"MILLI_SECONDS", 'S'}}},
      {"unixtime_kwd", false, {{"EPOCH", 'S'}, {"LONGEPOCH", 'S'}, {"TT2000", 'S'}}},
      {"tojuldays_kwd", false, {{"STRING", 'S'}}},
      {"fromjuldays_kwd", false, {{"EPOCH", 'S'}, {"LONGEPOCH", 'S'}, {"STRING", 'S'}, {"TT2000", 'S'}}},
      {"lib_info_kwd", false,
       {{"COPYRIGHT", 'O'}, {"INCREMENT", 'O'}, {"LEAPSECONDLASTUPDATED", 'O'}, {"RELEASE", 'O'},
        {"SUBINCREMENT", 'O'}, {"VERSION", 'O'}}},
      {"control_kwd", true,
       {{"ATTRIBUTE", 'I'}, {"GET_ATTR_INFO", 'O'}, {"GET_CACHESIZE", 'O'}, {"GET_COPYRIGHT", 'O'},
        {"GET_FILENAME", 'O'}, {"GET_FORMAT", 'O'}, {"GET_LEAPSECONDLASTUPDATED", 'O'},
        {"GET_NEGTOPOSFP0_MODE", 'O'}, {"GET_NUMATTRS", 'O'}, {"GET_READONLY_MODE", 'O'},
        {"GET_RVAR_CACHESIZE", 'O'}, {"GET_SPARSERECORDS", 'O'}, {"GET_VAR_INFO", 'O'}, {"GET_ZMODE", 'O'},
        {"GET_ZVAR_CACHESIZE", 'O'}, {"SET_CACHESIZE", 'P'}, {"SET_EXTENDRECS", 'Z'}, {"SET_INITIALRECS", 'Z'},
        {"SET_LEAPSECONDLASTUPDATED", 'P'}, {"SET_NEGTOPOSFP0_MODE", 'P'}, {"SET_PADVALUE", 'I'},
        {"SET_READONLY_MODE", 'P'}, {"SET_RVARS_CACHESIZE", 'P'}, {"SET_RVAR_CACHESIZE", 'P'},
        {"SET_SPARSERECORDS", 'I'}, {"SET_ZMODE", 'P'}, {"SET_ZVARS_CACHESIZE", 'P'}, {"SET_ZVAR_CACHESIZE", 'P'},
        {"VARIABLE", 'I'}, {"ZVARIABLE", 'S'}}},
      {"compression_kwd", true,
       {{"GET_COMPRESSION", 'O'}, {"GET_GZIP_LEVEL", 'O'}, {"GET_VAR_BLOCKINGFACTOR", 'O'},
        {"GET_VAR_COMPRESSION", 'O'}, {"GET_VAR_GZIP_LEVEL", 'O'}, {"SET_COMPRESSION", 'I'},
        {"SET_GZIP_LEVEL", 'I'}, {"SET_VAR_BLOCKINGFACTOR", 'I'}, {"SET_VAR_COMPRESSION", 'I'},
        {"SET_VAR_GZIP_LEVEL", 'I'}, {"VARIABLE", 'I'}, {"ZVARIABLE", 'S'}}},
      {"readcdf_kwd", false,
       {{"DATAONLY", 'S'}, {"ENCODING", 'S'}, {"GLOBALS", 'S'}, {"INFO", 'S'}, {"METADATA", 'S'}, {"NOENTRY", 'S'},
        {"REC_COUNT", 'Z'}, {"REC_START", 'Z'}, {"STRING", 'S'}, {"TO_COLUMN_MAJOR", 'S'}, {"VARATTRS", 'S'},
        {"VARS", 'I'}}},
      {"readvariable_kwd", false,
       {{"DATAONLY", 'S'}, {"ENCODING", 'S'}, {"INFO", 'S'}, {"REC_COUNT", 'Z'}, {"REC_START", 'Z'}, {"STRING", 'S'},
        {"TO_COLUMN_MAJOR", 'S'}, {"VARATTRS", 'S'}}},
  };
}

char kind_of(const ZemKeywordDef &k) {
  if (k.flags & 0x8000) return 'S';
  if ((k.flags & 0x7000) == ZEM_KW_IN) return 'I';
  if ((k.flags & 0x7000) == ZEM_KW_OUT) return 'O';
  if (k.flags == ZEM_KW_ARRAY) return 'A';
  if (k.flags == ZEM_KW_ZERO) return 'Z';
  if (k.flags == ZEM_KW_PLAIN) return 'P';
  return '?';
}

TEST(ModuleTables, KeywordTablesAsDocumented) {
  std::vector<TableRow> rows = documented_tables();
  ASSERT_EQ(rows.size(), 26u);
  ASSERT_EQ(zemcdf::kKeywordTableCount, 26);
  size_t total = 0;
  for (const TableRow &row : rows) {
    SCOPED_TRACE(row.table);
    ZemKeywordDef *table = nullptr;
    for (int i = 0; i < zemcdf::kKeywordTableCount; ++i)
      if (std::strcmp(zemcdf::kKeywordTables[i].name, row.table) == 0) table = zemcdf::kKeywordTables[i].table;
    ASSERT_NE(table, nullptr);
    ZemKeywordDef *k = table;
    if (row.leading_empty) {
      ASSERT_NE(k->keyword, nullptr);
      EXPECT_STREQ(k->keyword, "");
      EXPECT_EQ(k->value, nullptr);
      ++k;
    }
    size_t n = 0;
    const char *previous = nullptr;
    for (; k->keyword; ++k, ++n) {
      ASSERT_LT(n, row.keywords.size()) << k->keyword;
      EXPECT_EQ(k->keyword, row.keywords[n].first);
      EXPECT_EQ(kind_of(*k), row.keywords[n].second) << k->keyword;
      EXPECT_NE(k->value, nullptr) << k->keyword;
      if (previous) {
        EXPECT_LT(std::strcmp(previous, k->keyword), 0) << k->keyword;
      }
      previous = k->keyword;
      EXPECT_EQ(k->reserved1, 0);
      EXPECT_EQ(k->reserved2, 0);
      if (std::strcmp(row.table, "putget_keywords") != 0) {
        EXPECT_EQ(k->mask, 1) << k->keyword;
      }
    }
    EXPECT_EQ(n, row.keywords.size());
    EXPECT_EQ(k->value, nullptr);  // the closing record is all zero
    EXPECT_EQ(k->flags, 0);
    total += n;
  }
  EXPECT_EQ(total, 202u);
}

TEST(ModuleTables, SharedSlotsAndMasks) {
  // One is_z_var behind the ZVARIABLE of five tables.
  auto zslot = [](ZemKeywordDef *t) {
    for (; t->keyword; ++t)
      if (std::strcmp(t->keyword, "ZVARIABLE") == 0) return t->value;
    return static_cast<void *>(nullptr);
  };
  for (ZemKeywordDef *t : {zemcdf::zvar_kwd, zemcdf::attput_kwd, zemcdf::attget_kwd, zemcdf::attget_entry_kwd,
                           zemcdf::compression_kwd})
    EXPECT_EQ(zslot(t), &zemcdf::is_z_var);
  EXPECT_NE(zslot(zemcdf::control_kwd), &zemcdf::is_z_var);
  EXPECT_NE(zslot(zemcdf::varcreate_kwd), &zemcdf::is_z_var);
  // putget_keywords: the routines that accept each entry (VARPUT 1, VARGET 2, VARGET1 4).
  const std::map<std::string, int> masks = {{"COUNT", 3},     {"INTERVAL", 3},        {"OFFSET", 7},
                                            {"REC_COUNT", 2}, {"REC_INTERVAL", 3},    {"REC_START", 7},
                                            {"STRING", 6},    {"TO_COLUMN_MAJOR", 7}, {"ZVARIABLE", 7}};
  for (ZemKeywordDef *k = zemcdf::putget_keywords + 1; k->keyword; ++k) EXPECT_EQ(k->mask, masks.at(k->keyword));
  // Encodings that share a slot: DECSTATION and MIPSEL, SGI and MIPSEB.
  auto slot = [](const char *name) {
    for (ZemKeywordDef *k = zemcdf::create_kwd + 1; k->keyword; ++k)
      if (std::strcmp(k->keyword, name) == 0) return std::make_pair(k->value, k->flags & 0x3FFF);
    return std::make_pair(static_cast<void *>(nullptr), 0);
  };
  EXPECT_EQ(slot("MIPSEL_ENCODING"), slot("DECSTATION_ENCODING"));
  EXPECT_EQ(slot("MIPSEB_DECODING"), slot("SGI_DECODING"));
  EXPECT_EQ(slot("SGI_ENCODING").second, 5);
  EXPECT_EQ(slot("IA64VMSG_DECODING").second, 21);
  EXPECT_EQ(slot("CLOBBER").second, 1);
}

}  // namespace
}  // namespace cdfzem_test
