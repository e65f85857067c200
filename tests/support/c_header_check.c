/* Compiled as C (never run): the public header must stay valid C. */
#include "cdf.h"

/* Every code is a long, so it passes through CDFlib's "..." as one word. */
static CDFstatus CallsFromC(void) {
  char text[CDF_STATUSTEXT_LEN + 1];
  CDFstatusText(CDF_OK, text);
  return CDFlib(FN_SELECT, IT_STATUS, CDF_OK, FN_END);
}

CDFstatus (*const cdf_c_header_check)(void) = CallsFromC;
