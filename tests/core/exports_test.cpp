// The shared library exports the documented C names and nothing else: every symbol it
// defines for the dynamic linker is a function that include/cdf.h declares CDF_EXPORT.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// Names declared "CDF_EXPORT <type> name(" in the public header.
std::set<std::string> DeclaredExports() {
  // If the header cannot be opened, the text stays empty and so does the returned set; the test
  // then reports every exported name that has no leading underscore as undeclared, rather than
  // passing.
  std::ifstream in(std::string(CDF_TEST_SOURCE_DIR) + "/include/cdf.h");
  std::stringstream text;
  text << in.rdbuf();
  const std::string header = text.str();
  // The captured name is the word just before the first parenthesis after the macro: "CDF_EXPORT
  // int CDFlib(" yields CDFlib. Barring ';' and '(' from the skipped part keeps a match from
  // running on into a later declaration.
  const std::regex declaration(R"(CDF_EXPORT\s+[^;(]*?\b(\w+)\s*\()");
  std::set<std::string> names;
  // The iterators refer to both the header text and the regex, so both must be named locals that
  // outlive the loop.
  for (std::sregex_iterator it(header.begin(), header.end(), declaration), end; it != end; ++it)
    names.insert((*it)[1]);
  return names;
}

// Symbols that the shared library defines for the dynamic linker.
std::set<std::string> DefinedDynamicSymbols(bool *ok) {
  // --defined-only drops the symbols that the library merely imports, such as those of the C
  // library, which would otherwise count as exports.
  const std::string command =
      "nm -D --defined-only '" + std::string(CDF_TEST_BINARY_DIR) + "/libcdf.so' 2>/dev/null";
  std::set<std::string> names;
  // popen succeeds once the shell starts, so a missing nm or library shows up only in the exit
  // status that pclose returns below.
  std::FILE *pipe = popen(command.c_str(), "r");
  *ok = pipe != nullptr;
  if (pipe == nullptr) return names;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    // A line such as "0000000000001130 T CDFlib" splits into three fields. The kind is read only
    // to reach the name, so data symbols are collected as well as functions; lines with fewer
    // fields are skipped.
    std::istringstream fields(line);
    std::string address, kind, name;
    if (fields >> address >> kind >> name) names.insert(name);
  }
  *ok = pclose(pipe) == 0;
  return names;
}

TEST(Exports, OnlyDocumentedNames) {
  bool ok = false;
  const std::set<std::string> exported = DefinedDynamicSymbols(&ok);
  // Stops here because after a failed nm the set may be empty or partial, and the checks below
  // would blame the wrong thing.
  ASSERT_TRUE(ok) << "nm could not read libcdf.so";
  const std::set<std::string> declared = DeclaredExports();
  for (const std::string &name : exported) {
    // A search from position 0 can match only at the start, so underscores inside a name do not
    // exempt it.
    if (name.rfind("_", 0) == 0) continue;  // _init, _fini, __bss_start, _edata, _end
    EXPECT_TRUE(declared.count(name)) << name << " is exported but not declared in cdf.h";
  }
  // The opposite direction: these names must be present, which an empty export set would fail. A
  // new function is covered here only once it is added to the list.
  for (const char *name : {"CDFlib", "CDFstatusText", "CDFcopyRight", "CDFidToInt32",
                           "Int32ToCDFid", "CDFsetValidate", "CDFsetFileBackward",
                           "CDFsetFileBackward2", "CDFsetFileBackwardFlag", "CDFgetFileBackward",
                           "CDFgetFileBackwardFlag",
                           // The convenience functions on files, attributes, entries and text.
                           "CDFcreateCDF", "CDFinquireAttr", "CDFinquireAttrInfo", "CDFgetAttrNum",
                           "CDFattrInquire", "CDFputAttrEntry", "CDFgetNumAttrEntries", "CDFgetAttrMaxEntry",
                           "CDFinquireAttrEntry", "CDFgetAttrEntryDataType", "CDFgetAttrEntryNumElements",
                           "CDFgetAttrEntry", "CDFsetAttrEntryDataSpec", "CDFdeleteAttrEntry", "CDFreadAttrEntry",
                           "CDFputAttrStrEntry", "CDFgetAttrStrEntry", "CDFputAttrWStrEntry",
                           "CDFgetAttrWStrEntry", "CDFgetAttrEntryNumStrings", "CDFgetAttrEntryStrings",
                           "CDFputAttrEntryStrings", "CDFdataFree", "CDFsetChecksumMode", "CDFgetChecksumMode",
                           // ... and on variables and records.
                           "CDFgetVarNum", "CDFgetVarRecordData", "CDFputVarRecordData",
                           "CDFgetVarAllRecordsByVarID", "CDFgetVarAllRecordsByVarName",
                           "CDFputVarAllRecordsByVarID", "CDFputVarAllRecordsByVarName",
                           "CDFgetVarRangeRecordsByVarID", "CDFputVarRangeRecordsByVarID",
                           "CDFgetVarRangeRecordsByVarName", "CDFputVarRangeRecordsByVarName",
                           "CDFinsertVarRecordsByVarID", "CDFinsertVarRecordsByVarName", "CDFgetzVarSpec",
                           "CDFreadzVarAllByVarID", "CDFreadzVarAllByVarName", "CDFreadzVarDataByVarID",
                           "CDFreadzVarDataByVarName", "CDFreadzVarRangeDataByVarID",
                           "CDFreadzVarRangeDataByVarName", "CDFreadzVarPadValue", "CDFreadzVarValue",
                           "CDFgetVarsRecordDatabyNums", "CDFputVarsRecordDatabyNums",
                           "CDFgetVarsRecordDatabyNames", "CDFputVarsRecordDatabyNames",
                           "CDFdeleteRecordsForAll"}) {
    EXPECT_TRUE(exported.count(name)) << name;
  }
}

}  // namespace
