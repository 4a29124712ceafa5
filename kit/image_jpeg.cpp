// image_jpeg.cpp - JPEG through libjpeg's decompression interface, from bytes in memory.
//
// libjpeg reports errors by longjmp, so the decoder's state and buffers live in one malloc'd job
// record with no destructors. Its warnings (premature end of data, corrupt segments) count as
// failures: a damaged picture is refused rather than shown half grey.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>  // needs size_t and FILE declared first
#include <jerror.h>

#include "image_internal.h"
#include "internal.h"

namespace kit {

namespace {

struct JpegJob {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr errorManager;  // first member of what cinfo.err points at
  std::jmp_buf jump;
  DecodeError* error;
  std::uint32_t* pixels;
  bool created;
  long memoryLimit;     // what the decoder's own buffers may take
  std::int64_t working;  // taken from the load budget for them, given back when the job ends
};

JpegJob* JobOf(j_common_ptr cinfo) {
  return reinterpret_cast<JpegJob*>(reinterpret_cast<char*>(cinfo->err) - offsetof(JpegJob, errorManager));
}

void NeedsMore(JpegJob* job, const char* what) {
  std::snprintf(job->error->text, sizeof job->error->text,
                "JPEG: decoding %u x %u needs more than the %.1f MB %s the %lld MB limit for decoded pictures and "
                "sounds",
                job->cinfo.image_width, job->cinfo.image_height, double(job->memoryLimit) / (1 << 20), what,
                static_cast<long long>(kLoadBudgetBytes >> 20));
}

void JpegFail(j_common_ptr cinfo) {
  JpegJob* job = JobOf(cinfo);
  char message[JMSG_LENGTH_MAX];
  cinfo->err->format_message(cinfo, message);
  const int code = cinfo->err->msg_code;
  if (code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY) {
    NeedsMore(job, "taken for it from");
  } else {
    std::snprintf(job->error->text, sizeof job->error->text, "JPEG: %.200s", message);
  }
  std::longjmp(job->jump, 1);
}

void JpegMessage(j_common_ptr cinfo, int level) {
  if (level < 0) JpegFail(cinfo);
}

void ReleaseJob(JpegJob* job) {
  if (job->created) jpeg_destroy_decompress(&job->cinfo);
  ReturnLoadBudget(job->working);
  std::free(job->pixels);
  std::free(job);
}

}  // namespace

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, DecodedImage& out, DecodeError& error) {
  auto* job = static_cast<JpegJob*>(std::calloc(1, sizeof(JpegJob)));
  if (job == nullptr) {
    std::snprintf(error.text, sizeof error.text, "JPEG: out of memory");
    return false;
  }
  job->error = &error;
  job->cinfo.err = jpeg_std_error(&job->errorManager);
  job->errorManager.error_exit = JpegFail;
  job->errorManager.emit_message = JpegMessage;
  if (setjmp(job->jump)) {
    ReleaseJob(job);
    return false;
  }
  jpeg_create_decompress(&job->cinfo);
  job->created = true;
  jpeg_mem_src(&job->cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&job->cinfo, TRUE);
  if (!ImageSizeAcceptable(job->cinfo.image_width, job->cinfo.image_height, error) ||
      !TakePictureBudget(job->cinfo.image_width, job->cinfo.image_height, error)) {
    ReleaseJob(job);
    return false;
  }
  // The decoder's buffers come out of the load budget too, and it may use no more than was taken:
  // a few rows of blocks, and a progressive file's every coefficient, held until its last scan.
  std::int64_t working = (std::int64_t{2} << 20) + std::int64_t(job->cinfo.image_width) * job->cinfo.num_components * 64;
  if (job->cinfo.progressive_mode) {
    for (int c = 0; c < job->cinfo.num_components; ++c) {
      const jpeg_component_info& comp = job->cinfo.comp_info[c];
      const std::int64_t rows = (std::int64_t(comp.height_in_blocks) + comp.v_samp_factor - 1) / comp.v_samp_factor *
                                comp.v_samp_factor;
      working += std::int64_t(comp.width_in_blocks + 1) * rows * std::int64_t(sizeof(JBLOCK));
    }
  }
  job->memoryLimit = long(std::max<std::int64_t>(0, kLoadBudgetBytes - LoadBudgetInUse()));
  if (!TakeLoadBudget(working)) {
    NeedsMore(job, "left of");
    ReleaseJob(job);
    return false;
  }
  job->working = working;
  job->memoryLimit = long(working);
  job->cinfo.mem->max_memory_to_use = job->memoryLimit;
  job->cinfo.out_color_space = JCS_EXT_BGRX;  // little-endian 0xXXRRGGBB words
  jpeg_start_decompress(&job->cinfo);
  const int width = int(job->cinfo.output_width);
  const int height = int(job->cinfo.output_height);
  if (!ImageSizeAcceptable(width, height, error) || job->cinfo.output_components != 4 ||
      width != int(job->cinfo.image_width) || height != int(job->cinfo.image_height)) {
    if (error.text[0] == '\0') std::snprintf(error.text, sizeof error.text, "JPEG: unexpected output layout");
    ReleaseJob(job);
    return false;
  }
  job->pixels = static_cast<std::uint32_t*>(std::malloc(std::size_t(width) * std::size_t(height) * 4));
  if (job->pixels == nullptr) {
    std::snprintf(error.text, sizeof error.text, "JPEG: out of memory for %d x %d", width, height);
    ReleaseJob(job);
    return false;
  }
  while (job->cinfo.output_scanline < job->cinfo.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(job->pixels + std::size_t(job->cinfo.output_scanline) * width);
    jpeg_read_scanlines(&job->cinfo, &row, 1);
  }
  jpeg_finish_decompress(&job->cinfo);
  const std::size_t count = std::size_t(width) * std::size_t(height);
  for (std::size_t i = 0; i < count; ++i) job->pixels[i] |= 0xFF000000u;
  out.pixels = job->pixels;
  out.width = width;
  out.height = height;
  job->pixels = nullptr;
  ReleaseJob(job);
  return true;
}

}  // namespace kit
