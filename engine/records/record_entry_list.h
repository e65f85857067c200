// The documented record readers and writers of both generations that take a file, an
// offset and a selector list, as one list: X(name, kind, direction). Each generation's
// names come from it (record_entry_points.inc: name##64 for the current generation,
// name for the legacy one), and so do the aliases in the generation descriptions.
// The VDR readers and writers and the AEDR writer also take the CDF and are written
// out beside them.
#pragma once

#define CDF_FILE_RECORD_ENTRIES(X) \
  X(ReadCDR, CDR, Read)            \
  X(ReadGDR, GDR, Read)            \
  X(ReadADR, ADR, Read)            \
  X(ReadAEDR, AEDR, Read)          \
  X(ReadVXR, VXR, Read)            \
  X(ReadVVR, VVR, Read)            \
  X(ReadUIR, UIR, Read)            \
  X(ReadCCR, CCR, Read)            \
  X(ReadCPR, CPR, Read)            \
  X(ReadSPR, SPR, Read)            \
  X(ReadCVVR, CVVR, Read)          \
  X(WriteCDR, CDR, Write)          \
  X(WriteGDR, GDR, Write)          \
  X(WriteADR, ADR, Write)          \
  X(WriteVXR, VXR, Write)          \
  X(WriteVVR, VVR, Write)          \
  X(WriteUIR, UIR, Write)          \
  X(WriteCCR, CCR, Write)          \
  X(WriteCPR, CPR, Write)          \
  X(WriteSPR, SPR, Write)          \
  X(WriteCVVR, CVVR, Write)
