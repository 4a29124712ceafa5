// hostile_media.h - pictures and sounds of up to 1 MB each that cost a loader the most: chunks that
// claim 2 GB, pictures that decode to hundreds of MB, sounds that play for a quarter of an hour. For
// the hostile start-up test and its benchmark.
#pragma once

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>  // needs size_t and FILE declared first

#include "tests/support/sound_fixtures.h"

namespace hostile_media {

using Bytes = std::vector<std::uint8_t>;

inline void Be32(Bytes& b, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(std::uint8_t(v >> shift));
}

inline std::uint32_t Crc32(const Bytes& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc ^ 0xFFFFFFFFu;
}

// A chunk with its CRC, or with a claimed length that the bytes after it do not hold.
inline void Chunk(Bytes& png, const char* type, const Bytes& body, std::uint32_t claimed = 0) {
  Be32(png, claimed ? claimed : std::uint32_t(body.size()));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), body.begin(), body.end());
  png.insert(png.end(), typed.begin(), typed.end());
  Be32(png, Crc32(typed));
}

// 92 bytes: a 1 x 1 picture whose next chunk claims 2^31 - 1 bytes.
inline Bytes ClaimingPng(const char* type) {
  Bytes png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr;
  Be32(ihdr, 1);
  Be32(ihdr, 1);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  Chunk(png, "IHDR", ihdr);
  Be32(png, 0x7FFFFFFF);
  png.insert(png.end(), type, type + 4);
  png.resize(92, 'x');
  return png;
}

// A 1-bit picture of 5792 x 5792 in a few KB: alternate pixels lit, the most runs a picture can have.
inline Bytes HugeOneBitPng() {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out, [](png_structp p, png_bytep data, png_size_t n) {
        auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + n);
      },
      nullptr);
  png_set_compression_level(png, 9);
  constexpr int kSide = 5792;
  png_set_IHDR(png, info, kSide, kSide, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  Bytes even(kSide / 8, 0xAA), odd(kSide / 8, 0x55);
  for (int y = 0; y < kSide; ++y) png_write_row(png, (y % 2 ? odd : even).data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A flat 5792 x 5792 progressive JPEG without subsampling: its decoder holds every coefficient
// (200 MB) until the last scan.
inline Bytes HugeProgressiveJpeg() {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = 5792;
  cinfo.image_height = 5792;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  for (int i = 0; i < cinfo.num_components; ++i) cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
  jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<std::uint8_t> row(5792 * 3, 0x60);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// 1 MB of 8-bit mono at 1 kHz: sixteen minutes, which the output format makes 44 times larger.
inline Bytes LongWav() {
  Bytes wav(1u << 20, 0x80);
  for (std::size_t i = 44; i < wav.size(); ++i) wav[i] = std::uint8_t(128 + 100 * ((i / 4) % 2));
  const std::uint32_t data = std::uint32_t(wav.size() - 44);
  auto le32 = [&wav](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) wav[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
  };
  std::memcpy(wav.data(), "RIFF\0\0\0\0WAVEfmt ", 16);
  le32(4, std::uint32_t(wav.size() - 8));
  le32(16, 16);
  wav[20] = 1, wav[21] = 0, wav[22] = 1, wav[23] = 0;  // PCM, mono
  le32(24, 1000);
  le32(28, 1000);
  wav[32] = 1, wav[33] = 0, wav[34] = 8, wav[35] = 0;
  std::memcpy(wav.data() + 36, "data", 4);
  le32(40, data);
  return wav;
}

// About 1 MB of the lowest-rate MP3 there is (8 kbps at 8 kHz): over ten minutes of sound.
inline Bytes LongMp3() {
  const Bytes piece = sound_fixtures::Mp3(sound_fixtures::Music(8000 * 8, 8000), 1, 8000, 8);
  Bytes out;
  while (!piece.empty() && out.size() + piece.size() <= (1u << 20)) out.insert(out.end(), piece.begin(), piece.end());
  return out;
}

}  // namespace hostile_media
