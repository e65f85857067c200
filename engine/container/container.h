// The whole-file container: a CDF stored compressed as a whole is an 8-byte prefix,
// a CCR whose body is the compressed image of the plain file from its byte 8 on, and
// a CPR naming the compression; an MD5 digest may follow the CPR. The library never
// works on the container itself: open expands it into a scratch copy, and close, save
// and a change of the file's compression write a new container from that copy.
//
// One implementation serves both generations: the current one (8-byte sizes and
// offsets, a 32-byte CCR, a 24-byte CPR header) and the legacy one (4-byte fields, a
// 20-byte CCR and CPR header; every field range-checked when written).
#pragma once

#include <cstdint>

#include "cdf.h"
#include "engine/records/record_images.h"

namespace cdf {

struct OpenCDF;
struct PagedFile;

// ---- the whole-file entry points: decompress, write the container, copy ----

// Fills the scratch copy with the plain file that the compressed file holds.
CDFstatus DecompressCDF64(PagedFile *compressed, PagedFile *copy);
// Writes the container of cdf's uncompressed copy, with cpr, into cdf's ".cdf" file
// (empty: the form with no image, uncompressed size 0).
CDFstatus WriteCompressedCDF64(OpenCDF *cdf, const CPRRecord64 *cpr, int empty);
// Copies the whole source, from offset 0, to offset 0 of the destination.
CDFstatus CopyCDF64(PagedFile *source, PagedFile *destination);

// The legacy generation's names (legacy paged-file family, 4-byte fields).
CDFstatus DecompressCDF(PagedFile *compressed, PagedFile *copy);
CDFstatus WriteCompressedCDF(OpenCDF *cdf, const CPRrecord32 *cpr, int empty);
CDFstatus CopyCDF(PagedFile *source, PagedFile *destination);

// ---- the pieces the lifecycle builds on ----

// The container's CPR, read after the CCR and CPR were checked against the file's
// length: the generation's "corrupted" status for a CCR or CPR that does not fit,
// TOO_MANY_PARMS for more than 5 parameters. Also gives the CCR when ccr is not null.
CDFstatus ReadContainerCPR64(PagedFile *compressed, CPRRecord64 *cpr, CCRRecord64 *ccr);
CDFstatus ReadContainerCPR(PagedFile *compressed, CPRrecord32 *cpr, CCRrecord32 *ccr);

// Writes the container of the plain image in copy into destination (a new, empty
// file); empty: the form without an image.
CDFstatus WriteContainer64(PagedFile *copy, PagedFile *destination, const CPRRecord64 *cpr, bool empty);
CDFstatus WriteContainer(PagedFile *copy, PagedFile *destination, const CPRrecord32 *cpr, bool empty);

// A CPR for compression type and its parameters (CompressionParmsCount of them).
CPRRecord64 MakeContainerCPR64(long type, const long *parms);
CPRrecord32 MakeContainerCPR(long type, const long *parms);

// Bytes copied per transfer by CopyCDF64 and CopyCDF.
constexpr std::int64_t kContainerCopyChunk = 131072;

}  // namespace cdf
