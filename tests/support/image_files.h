// image_files.h - pictures written as BMP, PNG and JPEG bytes, for the tests and benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace test_images {

// Input to all three encoders; pixels must hold width * height values for At to stay inside the
// vector.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xFFRRGGBB, row-major
  // Row-major lookup: (2, 1) in a 4-wide picture is pixels[1 * 4 + 2] = pixels[6], and the size_t
  // casts keep the product from overflowing int.
  std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// Writes the low 16 bits of v little-endian at out[at] and out[at + 1], which must already exist,
// because the vector is not grown here.
inline void PutLe16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  out[at] = std::uint8_t(v);
  out[at + 1] = std::uint8_t(v >> 8);
}
// Little-endian 32 bits written as two 16-bit halves, so 0x11223344 lands as the bytes 44 33 22
// 11.
inline void PutLe32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  PutLe16(out, at, v & 0xFFFF);
  PutLe16(out, at + 2, v >> 16);
}

// 24-bit uncompressed, bottom-up rows padded to 4 bytes.
inline std::vector<std::uint8_t> EncodeBmp(const Picture& p) {
  // Each row takes 3 bytes per pixel rounded up to a multiple of 4: width 5 gives 15 bytes, and
  // (15 + 3) & ~3 = 16.
  const std::size_t rowBytes = (std::size_t(p.width) * 3 + 3) & ~std::size_t{3};
  // 54 header bytes (a 14-byte file header plus a 40-byte info header) come before the rows; the
  // zero fill leaves compression, resolution, palette counts and row padding at 0.
  std::vector<std::uint8_t> out(54 + rowBytes * std::size_t(p.height), 0);
  out[0] = 'B';
  out[1] = 'M';
  PutLe32(out, 2, std::uint32_t(out.size()));
  // Offset of the pixel data, which starts right after the two headers.
  PutLe32(out, 10, 54);
  PutLe32(out, 14, 40);
  PutLe32(out, 18, std::uint32_t(p.width));
  // A positive height marks the rows as stored bottom-up.
  PutLe32(out, 22, std::uint32_t(p.height));
  PutLe16(out, 26, 1);
  PutLe16(out, 28, 24);
  PutLe32(out, 34, std::uint32_t(rowBytes * std::size_t(p.height)));
  for (int y = 0; y < p.height; ++y) {
    // Picture row y goes to stored row height - 1 - y, so the top row of the picture is the last
    // one in the file.
    std::uint8_t* row = out.data() + 54 + rowBytes * std::size_t(p.height - 1 - y);
    for (int x = 0; x < p.width; ++x) {
      const std::uint32_t c = p.At(x, y);
      // BMP stores each pixel as blue, green, red, so the low byte of 0xFFRRGGBB comes first and
      // alpha is dropped.
      row[x * 3] = std::uint8_t(c);
      row[x * 3 + 1] = std::uint8_t(c >> 8);
      row[x * 3 + 2] = std::uint8_t(c >> 16);
    }
  }
  return out;
}

// libpng write callback: appends each chunk of bytes to the vector that was handed to
// png_set_write_fn.
inline void PngAppend(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}
// There is nothing to flush, because the bytes are already in memory.
inline void PngFlush(png_structp) {}
// Error callback: libpng's error path must not return, so the run stops here.
inline void PngAbort(png_structp, png_const_charp message) {
  std::fprintf(stderr, "test PNG writer: %s\n", message);
  std::abort();
}

// 8-bit RGB, or RGBA with each pixel's alpha taken from alpha (same layout as the pixels).
inline std::vector<std::uint8_t> EncodePng(const Picture& p, const std::vector<std::uint8_t>* alpha = nullptr) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngAbort, nullptr);
  png_infop info = png_create_info_struct(png);
  // From here on, all output goes into out through PngAppend.
  png_set_write_fn(png, &out, PngAppend, PngFlush);
  const int channels = alpha != nullptr ? 4 : 3;
  png_set_IHDR(png, info, png_uint_32(p.width), png_uint_32(p.height), 8,
               alpha != nullptr ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // One row buffer is reused for every row, width times 3 or 4 bytes.
  std::vector<std::uint8_t> row(std::size_t(p.width) * std::size_t(channels));
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const std::uint32_t c = p.At(x, y);
      std::uint8_t* px = row.data() + std::size_t(x) * std::size_t(channels);
      px[0] = std::uint8_t(c >> 16);
      px[1] = std::uint8_t(c >> 8);
      px[2] = std::uint8_t(c);
      // alpha must hold width * height bytes, indexed the same way as pixels.
      if (alpha != nullptr) px[3] = (*alpha)[std::size_t(y) * std::size_t(p.width) + std::size_t(x)];
    }
    // Rows are passed top to bottom, one call per row.
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Baseline JPEG without chroma subsampling.
inline std::vector<std::uint8_t> EncodeJpeg(const Picture& p, int quality = 100) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);  // the library's own handler ends the test run on an error
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // The library allocates buffer and sets size when compression finishes; the bytes are copied out
  // and the buffer freed below.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(p.width);
  cinfo.image_height = JDIMENSION(p.height);
  cinfo.input_components = 3;
  // in_color_space must be set before jpeg_set_defaults, which picks its defaults from it.
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  // TRUE keeps the quantization tables within baseline limits.
  jpeg_set_quality(&cinfo, quality, TRUE);
  // Setting the sampling factors to 1 on every component replaces the defaults, so chroma keeps
  // full resolution.
  for (int i = 0; i < cinfo.num_components; ++i) {
    cinfo.comp_info[i].h_samp_factor = 1;
    cinfo.comp_info[i].v_samp_factor = 1;
  }
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<std::uint8_t> row(std::size_t(p.width) * 3);
  // jpeg_write_scanlines advances next_scanline, which also serves as the picture row being sent.
  while (cinfo.next_scanline < cinfo.image_height) {
    for (int x = 0; x < p.width; ++x) {
      const std::uint32_t c = p.At(x, int(cinfo.next_scanline));
      row[std::size_t(x) * 3] = std::uint8_t(c >> 16);
      row[std::size_t(x) * 3 + 1] = std::uint8_t(c >> 8);
      row[std::size_t(x) * 3 + 2] = std::uint8_t(c);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<std::uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

}  // namespace test_images
