// image_png.cpp - PNG through libpng's read interface, fed from bytes already in memory.
//
// libpng reports errors by longjmp, so nothing here owns memory through a destructor: every
// allocation hangs off one malloc'd job record that the error path frees.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image_internal.h"
#include "internal.h"

namespace kit {

namespace {

struct PngJob {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
  DecodeError* error;
  std::uint8_t* rgba;
  png_bytep* rows;
};

void PngRead(png_structp png, png_bytep out, png_size_t count) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (count > job->size - job->pos) png_error(png, "truncated data");
  std::memcpy(out, job->data + job->pos, count);
  job->pos += count;
}

void PngFail(png_structp png, png_const_charp message) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  std::snprintf(job->error->text, sizeof job->error->text, "PNG: %.200s", message);
  png_longjmp(png, 1);
}

void PngWarn(png_structp, png_const_charp) {}

void ReleaseJob(png_structp* png, png_infop* info, PngJob* job) {
  png_destroy_read_struct(png, info, nullptr);
  std::free(job->rows);
  std::free(job->rgba);
  std::free(job);
}

std::uint32_t ReadBe32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

// libpng allocates what a chunk claims before it reads it, so every claim is held against the bytes
// the file really has first.
bool ChunksFit(const std::uint8_t* data, std::size_t size, DecodeError& error) {
  std::size_t at = 8;
  while (at < size) {
    if (size - at < 12) {
      std::snprintf(error.text, sizeof error.text, "PNG: cut short inside a chunk header at byte %zu", at);
      return false;
    }
    const std::uint32_t length = ReadBe32(data + at);
    char type[5];
    for (int i = 0; i < 4; ++i) {
      const std::uint8_t c = data[at + 4 + std::size_t(i)];
      type[i] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? char(c) : '?';
    }
    type[4] = 0;
    const std::size_t left = size - at - 12;
    if (length > 0x7FFFFFFFu || length > left) {
      std::snprintf(error.text, sizeof error.text, "PNG: chunk %s at byte %zu claims %u bytes, the file has %zu left",
                    type, at, length, left);
      return false;
    }
    at += 12 + length;
    if (std::memcmp(type, "IEND", 4) == 0) break;
  }
  return true;
}

}  // namespace

bool DecodePng(const std::uint8_t* data, std::size_t size, DecodedImage& out, DecodeError& error) {
  auto* job = static_cast<PngJob*>(std::calloc(1, sizeof(PngJob)));
  if (job == nullptr) {
    std::snprintf(error.text, sizeof error.text, "PNG: out of memory");
    return false;
  }
  if (!ChunksFit(data, size, error)) {
    std::free(job);
    return false;
  }
  job->data = data;
  job->size = size;
  job->error = &error;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job, PngFail, PngWarn);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    std::snprintf(error.text, sizeof error.text, "PNG: cannot create the decoder");
    ReleaseJob(&png, &info, job);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    ReleaseJob(&png, &info, job);
    return false;
  }
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_set_chunk_malloc_max(png, 8u << 20);
  png_set_chunk_cache_max(png, 128);
  // Text, profiles and the like never reach the screen: skipped unread, whatever they claim.
  static const png_byte kIgnored[] = "tEXt\0zTXt\0iTXt\0sPLT\0pCAL\0sCAL\0iCCP\0eXIf\0hIST\0tIME\0";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnored, int(sizeof kIgnored / 5));
  png_set_read_fn(png, job, PngRead);
  png_read_info(png, info);

  const std::int64_t width = png_get_image_width(png, info);
  const std::int64_t height = png_get_image_height(png, info);
  if (!ImageSizeAcceptable(width, height, error)) {
    ReleaseJob(&png, &info, job);
    return false;
  }
  // Everything becomes 8-bit RGBA: palettes and transparency chunks expanded, grey widened.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  if (rowBytes != std::size_t(width) * 4) png_error(png, "unexpected row layout");

  if (!TakePictureBudget(width, height, error)) {
    ReleaseJob(&png, &info, job);
    return false;
  }
  job->rgba = static_cast<std::uint8_t*>(std::malloc(rowBytes * std::size_t(height)));
  job->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * std::size_t(height)));
  if (job->rgba == nullptr || job->rows == nullptr) png_error(png, "out of memory");
  for (std::int64_t y = 0; y < height; ++y) job->rows[y] = job->rgba + rowBytes * std::size_t(y);
  png_read_image(png, job->rows);
  png_read_end(png, nullptr);

  // The rgba buffer is reused in place: each RGBA quad becomes one 0xFFRRGGBB word laid over black.
  const std::size_t count = std::size_t(width) * std::size_t(height);
  auto* pixels = reinterpret_cast<std::uint32_t*>(job->rgba);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = job->rgba + i * 4;
    const std::uint32_t a = p[3];
    std::uint32_t r = p[0];
    std::uint32_t g = p[1];
    std::uint32_t b = p[2];
    if (a != 255) {
      r = (r * a + 127) / 255;
      g = (g * a + 127) / 255;
      b = (b * a + 127) / 255;
    }
    pixels[i] = 0xFF000000u | r << 16 | g << 8 | b;
  }
  out.pixels = pixels;
  out.width = int(width);
  out.height = int(height);
  job->rgba = nullptr;
  ReleaseJob(&png, &info, job);
  return true;
}

}  // namespace kit
