/* A C program using the library as an outside program would: one function of each
 * family (create, attribute entries as text, variable records, allocating reads,
 * deletion from all variables, the switches), checked, with exit status 0 on success. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "cdf.h"

static int failures = 0;

static void Check(int ok, const char *what) {
  if (!ok) {
    fprintf(stderr, "failed: %s\n", what);
    ++failures;
  }
}

int main(int argc, char **argv) {
  char path[512];
  CDFid id = NULL;
  long attr = -1, var = -1, numRecs = 0;
  char *text = NULL;
  void *data = NULL;
  int values[4] = {10, 11, 12, 13};
  snprintf(path, sizeof path, "%s/c_client_%ld", argc > 1 ? argv[1] : "/tmp", (long)getpid());

  Check(CDFcreateCDF(path, &id) == CDF_OK, "CDFcreateCDF");
  Check(CDFlib(FN_CREATE, IT_ATTR, "TITLE", GLOBAL_SCOPE, &attr, FN_END) == CDF_OK, "create attribute");
  Check(CDFputAttrStrEntry(id, 1, attr, 0, "abc") == CDF_OK, "CDFputAttrStrEntry");
  Check(CDFgetAttrStrEntry(id, 1, attr, 0, &text) == CDF_OK && text != NULL && strcmp(text, "abc") == 0,
        "CDFgetAttrStrEntry");
  CDFdataFree(text);

  Check(CDFlib(FN_CREATE, IT_ZVAR, "z", CDF_INT4, 1L, 0L, NULL, VARY, NULL, &var, FN_END) == CDF_OK, "create zVariable");
  Check(CDFgetVarNum(id, "z") == var, "CDFgetVarNum");
  Check(CDFputVarAllRecordsByVarID(id, 1, var, 4, values) == CDF_OK, "CDFputVarAllRecordsByVarID");
  Check(CDFdeleteRecordsForAll(id, 0, 0) == CDF_OK, "CDFdeleteRecordsForAll");
  Check(CDFreadzVarDataByVarID(id, var, &numRecs, &data) == CDF_OK && numRecs == 3 && data != NULL &&
            ((int *)data)[0] == 11,
        "CDFreadzVarDataByVarID");
  CDFdataFree(data);

  CDFsetChecksumMode(0);
  Check(CDFgetChecksumMode() == 0 && CDFgetFileBackward() == 0, "switches");
  Check(CDFlib(FN_SELECT, IT_CDF, id, FN_DELETE, IT_CDF, FN_END) == CDF_OK, "delete CDF");
  if (failures == 0) printf("c client: all checks passed\n");
  return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
