// image_decode.cpp - picks the decoder from a file's first bytes; the size checks and load budget they share.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image_internal.h"
#include "internal.h"

namespace kit {

// Resetting to a default DecodedImage leaves pixels null and budget zero, so the record holds
// nothing that was already released.
void FreeDecodedImage(DecodedImage& image) {
  std::free(image.pixels);
  ReturnLoadBudget(image.budget);
  image = DecodedImage{};
}

bool ImageSizeAcceptable(std::int64_t width, std::int64_t height, DecodeError& error) {
  if (width <= 0 || height <= 0) {
    std::snprintf(error.text, sizeof error.text, "empty image (%lld x %lld)", static_cast<long long>(width),
                  static_cast<long long>(height));
    return false;
  }
  // The side checks come first and || stops early, so the product is only computed with both sides
  // at most 16384. For example, 8192 x 8192 passes the side checks, but its 67108864 pixels exceed
  // 1 << 25 and it is refused.
  if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels) {
    std::snprintf(error.text, sizeof error.text, "image too large (%lld x %lld)", static_cast<long long>(width),
                  static_cast<long long>(height));
    return false;
  }
  return true;
}

bool TakePictureBudget(std::int64_t width, std::int64_t height, DecodeError& error) {
  // Four bytes per pixel, so 100 x 50 pixels takes 20000 bytes.
  const std::int64_t bytes = width * height * 4;
  if (!TakeLoadBudget(bytes)) {
    char why[160];
    DescribeLoadBudget(bytes, why, sizeof why);
    std::snprintf(error.text, sizeof error.text, "%lld x %lld pixels refused: %s", static_cast<long long>(width),
                  static_cast<long long>(height), why);
    return false;
  }
  // Adding rather than assigning counts every take made during one decode, so DecodeImage can
  // settle the total.
  error.taken += bytes;
  return true;
}

namespace {

bool DecodeByFormat(const std::uint8_t* data, std::size_t size, DecodedImage& out, DecodeError& error) {
  static const std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  out = DecodedImage{};
  if (size >= 8 && std::memcmp(data, kPngSignature, 8) == 0) return DecodePng(data, size, out, error);
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return DecodeJpeg(data, size, out, error);
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return DecodeBmp(data, size, out, error);
  std::snprintf(error.text, sizeof error.text, "not a BMP, PNG or JPEG image");
  return false;
}

}  // namespace

bool DecodeImage(const std::uint8_t* data, std::size_t size, DecodedImage& out, DecodeError& error) {
  // Starting from zero means only this decode's takes are handed on or given back.
  error.taken = 0;
  const bool ok = DecodeByFormat(data, size, out, error);
  if (ok) {
    out.budget = error.taken;
  } else {
    // A failed decode gives back everything it took, including takes made before a later step
    // failed.
    ReturnLoadBudget(error.taken);
  }
  // Clearing taken keeps a reused DecodeError from carrying this decode's total into the next one.
  error.taken = 0;
  return ok;
}

}  // namespace kit
