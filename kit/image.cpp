// image.cpp - image handles: loading (BMP, PNG, JPEG), splitting, deriving and drawing.
//
// A handle is a rectangle on a decoded picture; split frames and derived images share their
// picture's pixels. Each handle keeps the runs of non-black pixels of its rectangle, row by row,
// so a colour-keyed draw is one memcpy per run.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "image_internal.h"
#include "internal.h"
#include "kit.h"

namespace kit {

namespace {

constexpr int kFirstHandle = 1;  // 0 is never a handle, so a table the game never filled draws nothing

// A run of non-black pixels. Drawing walks the runs alone, so rows without any cost nothing.
struct Span {
  std::uint32_t source;  // index of its first pixel in the picture
  std::uint16_t row;     // from the rectangle's top edge
  std::uint16_t start;   // from the rectangle's left edge
  std::uint16_t length;
};

struct Image {
  int picture;
  int x, y, width, height;  // the rectangle on the picture
  std::vector<std::uint32_t> rowSpans;  // spans of row r: spans[rowSpans[r] .. rowSpans[r + 1])
  std::vector<Span> spans;
};

std::vector<DecodedImage> pictures;
std::vector<Image> images;

const Image* Find(int handle) {
  const long index = long(handle) - kFirstHandle;
  if (index < 0 || index >= long(images.size())) return nullptr;
  return &images[std::size_t(index)];
}

int AddPicture(DecodedImage& decoded) {
  pictures.push_back(decoded);
  decoded = DecodedImage{};
  return int(pictures.size()) - 1;
}

// The runs of the rectangle, counted before any is stored: a picture of alternating pixels has
// one per two pixels, three times the picture's own size.
std::size_t CountSpans(const DecodedImage& pic, int x, int y, int width, int height) {
  std::size_t count = 0;
  if (width <= 0) return 0;
  for (int row = 0; row < height; ++row) {
    const std::uint32_t* src = pic.pixels + std::size_t(y + row) * std::size_t(pic.width) + x;
    // A run starts at each lit pixel after a black one. Each column is looked at on its own, with
    // no state carried along the row, so the compiler can count many at once.
    std::uint32_t starts = (src[0] & 0xFFFFFFu) != 0;
    for (int col = 1; col < width; ++col)
      starts += std::uint32_t((src[col] & 0xFFFFFFu) != 0) & std::uint32_t((src[col - 1] & 0xFFFFFFu) == 0);
    count += starts;
  }
  return count;
}

std::int64_t g_spanBudget = 0;  // taken from the load budget for every image's runs

// What a handle costs beside the picture: its runs and its row index.
std::int64_t SpanBytes(std::size_t spans, int height) {
  return std::int64_t(spans * sizeof(Span)) + (std::int64_t(height) + 1) * 4;
}

// Takes bytes for the runs of images on pic from the load budget; false (and a log line) when it is spent.
bool TakeSpanBudget(std::int64_t bytes, const DecodedImage& pic, const char* what) {
  if (!TakeLoadBudget(bytes)) {
    char why[160];
    DescribeLoadBudget(bytes, why, sizeof why);
    Log("Image: %s (%d x %d): refused, its runs of pixels: %s", what, pic.width, pic.height, why);
    return false;
  }
  g_spanBudget += bytes;
  return true;
}

// spans: CountSpans of the rectangle, which the caller has already had to know for the budget.
int AddImage(int picture, int x, int y, int width, int height, std::size_t spans) {
  const DecodedImage& pic = pictures[std::size_t(picture)];
  Image image{picture, x, y, width, height, {}, {}};
  image.rowSpans.reserve(std::size_t(height) + 1);
  image.spans.reserve(spans);
  for (int row = 0; row < height; ++row) {
    image.rowSpans.push_back(std::uint32_t(image.spans.size()));
    const std::uint32_t* src = pic.pixels + std::size_t(y + row) * std::size_t(pic.width) + x;
    int col = 0;
    while (col < width) {
      while (col < width && (src[col] & 0xFFFFFFu) == 0) ++col;
      const int start = col;
      while (col < width && (src[col] & 0xFFFFFFu) != 0) ++col;
      if (col > start) {
        const std::size_t source = std::size_t(y + row) * std::size_t(pic.width) + std::size_t(x + start);
        image.spans.push_back(
            Span{std::uint32_t(source), std::uint16_t(row), std::uint16_t(start), std::uint16_t(col - start)});
      }
    }
  }
  image.rowSpans.push_back(std::uint32_t(image.spans.size()));
  images.push_back(std::move(image));
  return int(images.size()) - 1 + kFirstHandle;
}

// Multiply: each channel becomes screen x drawn / 255.
inline void MultiplyRun(std::uint32_t* dst, const std::uint32_t* src, int count) {
  for (int i = 0; i < count; ++i) {
    const std::uint32_t d = dst[i];
    const std::uint32_t s = src[i];
    const std::uint32_t r = ((d >> 16) & 255) * ((s >> 16) & 255) / 255;
    const std::uint32_t g = ((d >> 8) & 255) * ((s >> 8) & 255) / 255;
    const std::uint32_t b = (d & 255) * (s & 255) / 255;
    dst[i] = (d & 0xFF000000u) | r << 16 | g << 8 | b;
  }
}

// Sprite runs are short, where a call to memcpy costs more than the copy: fixed-size copies
// (single vector moves) cover the run, the last one overlapping the one before.
inline void CopyPixels(std::uint32_t* dst, const std::uint32_t* src, int count) {
  if (count >= 8) {
    int i = 0;
    for (; i + 8 <= count; i += 8) std::memcpy(dst + i, src + i, 32);
    if (i < count) std::memcpy(dst + count - 8, src + count - 8, 32);
  } else if (count >= 4) {
    std::memcpy(dst, src, 16);
    std::memcpy(dst + count - 4, src + count - 4, 16);
  } else if (count >= 2) {
    std::memcpy(dst, src, 8);
    std::memcpy(dst + count - 2, src + count - 2, 8);
  } else if (count == 1) {
    *dst = *src;
  }
}

inline void CopyRun(std::uint32_t* dst, const std::uint32_t* src, int count, bool multiply) {
  if (multiply) {
    MultiplyRun(dst, src, count);
  } else if (count > 64) {
    std::memcpy(dst, src, std::size_t(count) * 4);
  } else {
    CopyPixels(dst, src, count);
  }
}

struct DrawJob {
  std::uint32_t* target;
  std::int64_t pitch;   // in pixels
  std::int64_t origin;  // index in target of the image's top-left pixel (may lie outside)
  const std::uint32_t* picture;
  const Span* first;
  const Span* end;
  int colFirst, colEnd;  // the visible columns, in the image's coordinates
};

template <bool Multiply>
void DrawSpans(const DrawJob& job, bool wholeRows) {
  if (wholeRows) {
    for (const Span* s = job.first; s != job.end; ++s) {
      std::uint32_t* dst = job.target + (job.origin + s->row * job.pitch + s->start);
      CopyRun(dst, job.picture + s->source, s->length, Multiply);
    }
    return;
  }
  for (const Span* s = job.first; s != job.end; ++s) {
    const int start = std::max<int>(s->start, job.colFirst);
    const int end = std::min<int>(s->start + s->length, job.colEnd);
    if (start >= end) continue;
    std::uint32_t* dst = job.target + (job.origin + s->row * job.pitch + start);
    CopyRun(dst, job.picture + s->source + (start - s->start), end - start, Multiply);
  }
}

// What a log line of a load names: the call and the file, "LoadImageHandle C_MEDIA\x.bmp".
std::string Describe(const char* call, const char* name) {
  return std::string(call) + " " + (name ? name : "(no name)");
}

bool DecodeFile(const char* fileName, const char* what, DecodedImage& decoded) {
  std::vector<std::uint8_t> bytes;
  LoadBudgetShare held;  // the file's bytes, until the picture is decoded
  std::string why;
  if (!ReadWholeFile(fileName, bytes, kWholeFileLimit, &why, &held)) {
    Log("Image: %s: %s", what, why.c_str());
    return false;
  }
  DecodeError error;
  if (!DecodeImage(bytes.data(), bytes.size(), decoded, error)) {
    Log("Image: %s: %s", what, error.text);
    return false;
  }
  return true;
}

bool DecodeMemory(const std::uint8_t* data, std::size_t size, const char* what, DecodedImage& decoded) {
  DecodeError error;
  if (!DecodeImage(data, size, decoded, error)) {
    Log("Image: %s: %s", what, error.text);
    return false;
  }
  return true;
}

int Split(DecodedImage& decoded, const char* what, int total, int perRow, int rows, int frameWidth,
          int frameHeight, int* handles) {
  const char* problem = nullptr;
  if (total <= 0 || perRow <= 0 || rows <= 0 || frameWidth <= 0 || frameHeight <= 0) {
    problem = "frame counts and sizes must be positive";
  } else if (total > std::int64_t(perRow) * rows) {
    problem = "more frames than the grid holds";
  } else {
    const std::int64_t usedRows = (total + perRow - 1) / perRow;
    const std::int64_t usedColumns = total < perRow ? total : perRow;
    if (usedColumns * frameWidth > decoded.width || usedRows * frameHeight > decoded.height) {
      problem = "frames reach outside the image";
    }
  }
  if (problem != nullptr) {
    Log("Image: %s (%d x %d): cannot cut %d frames of %d x %d, %d per row: %s", what, decoded.width, decoded.height,
        total, frameWidth, frameHeight, perRow, problem);
    FreeDecodedImage(decoded);
    return -1;
  }
  std::int64_t bytes = 0;
  for (int n = 0; n < total; ++n) {
    const std::size_t spans =
        CountSpans(decoded, (n % perRow) * frameWidth, (n / perRow) * frameHeight, frameWidth, frameHeight);
    bytes += SpanBytes(spans, frameHeight);
  }
  if (!TakeSpanBudget(bytes, decoded, what)) {
    FreeDecodedImage(decoded);
    return -1;
  }
  const int picture = AddPicture(decoded);
  for (int n = 0; n < total; ++n) {
    const int x = (n % perRow) * frameWidth;
    const int y = (n / perRow) * frameHeight;
    handles[n] = AddImage(picture, x, y, frameWidth, frameHeight,
                          CountSpans(pictures[std::size_t(picture)], x, y, frameWidth, frameHeight));
  }
  return 0;
}

// One handle on the whole of a decoded picture, which the image table then owns.
int AddWholePicture(DecodedImage& decoded, const char* what) {
  const std::size_t spans = CountSpans(decoded, 0, 0, decoded.width, decoded.height);
  if (!TakeSpanBudget(SpanBytes(spans, decoded.height), decoded, what)) {
    FreeDecodedImage(decoded);
    return -1;
  }
  const int width = decoded.width;
  const int height = decoded.height;
  return AddImage(AddPicture(decoded), 0, 0, width, height, spans);
}

}  // namespace

void ImagesInit() { ImagesShutdown(); }

void ImagesShutdown() {
  for (DecodedImage& picture : pictures) FreeDecodedImage(picture);
  ReturnLoadBudget(g_spanBudget);
  g_spanBudget = 0;
  pictures.clear();
  pictures.shrink_to_fit();
  images.clear();
  images.shrink_to_fit();
}

int LiveImageCount() { return int(images.size()); }

int LoadImageFromMemory(const std::uint8_t* data, std::size_t size, const char* name) {
  const std::string what = Describe("LoadImageHandle", name);
  DecodedImage decoded;
  if (!DecodeMemory(data, size, what.c_str(), decoded)) return -1;
  return AddWholePicture(decoded, what.c_str());
}

int LoadSplitImageFromMemory(const std::uint8_t* data, std::size_t size, const char* name, int total, int perRow,
                             int rows, int frameWidth, int frameHeight, int* handles) {
  if (handles == nullptr) return -1;
  for (int n = 0; n < total; ++n) handles[n] = -1;
  const std::string what = Describe("LoadSplitImageHandles", name);
  DecodedImage decoded;
  if (!DecodeMemory(data, size, what.c_str(), decoded)) return -1;
  return Split(decoded, what.c_str(), total, perRow, rows, frameWidth, frameHeight, handles);
}

void DrawImageOn(SDL_Surface* target, int x, int y, int handle, bool transparent, int blendMode) {
  const Image* image = Find(handle);
  if (image == nullptr || target == nullptr || target->format->BytesPerPixel != 4 || target->pitch % 4 != 0) return;
  const SDL_Rect& clip = target->clip_rect;
  // Clip in 64 bits: positions near INT_MAX must not wrap.
  const std::int64_t left = std::max<std::int64_t>(x, clip.x);
  const std::int64_t right = std::min<std::int64_t>(std::int64_t(x) + image->width, std::int64_t(clip.x) + clip.w);
  const std::int64_t top = std::max<std::int64_t>(y, clip.y);
  const std::int64_t bottom = std::min<std::int64_t>(std::int64_t(y) + image->height, std::int64_t(clip.y) + clip.h);
  if (left >= right || top >= bottom) return;
  const int colFirst = int(left - x);  // the visible columns and rows, in the image's own coordinates
  const int colEnd = int(right - x);
  const int rowFirst = int(top - y);
  const int rowEnd = int(bottom - y);

  const bool locked = SDL_MUSTLOCK(target);
  if (locked && SDL_LockSurface(target) != 0) return;
  DrawJob job;
  job.target = static_cast<std::uint32_t*>(target->pixels);
  job.pitch = target->pitch / 4;
  job.origin = std::int64_t(y) * job.pitch + x;
  job.picture = pictures[std::size_t(image->picture)].pixels;
  job.colFirst = colFirst;
  job.colEnd = colEnd;
  if (!transparent) {
    const std::int64_t pictureWidth = pictures[std::size_t(image->picture)].width;
    for (int row = rowFirst; row < rowEnd; ++row) {
      const std::uint32_t* src = job.picture + (image->y + row) * pictureWidth + image->x + colFirst;
      std::uint32_t* dst = job.target + (job.origin + std::int64_t(row) * job.pitch + colFirst);
      CopyRun(dst, src, colEnd - colFirst, blendMode == KIT_BLEND_MULTIPLY);
    }
  } else {
    job.first = image->spans.data() + image->rowSpans[std::size_t(rowFirst)];
    job.end = image->spans.data() + image->rowSpans[std::size_t(rowEnd)];
    const bool wholeRows = colFirst == 0 && colEnd == image->width;
    if (blendMode == KIT_BLEND_MULTIPLY) {
      DrawSpans<true>(job, wholeRows);
    } else {
      DrawSpans<false>(job, wholeRows);
    }
  }
  if (locked) SDL_UnlockSurface(target);
}

}  // namespace kit

int LoadImageHandle(const char* fileName) {
  if (fileName == nullptr) return -1;
  const std::string what = kit::Describe("LoadImageHandle", fileName);
  kit::DecodedImage decoded;
  if (!kit::DecodeFile(fileName, what.c_str(), decoded)) return -1;
  return kit::AddWholePicture(decoded, what.c_str());
}

int LoadSplitImageHandles(const char* fileName, int total, int perRow, int rows, int frameWidth, int frameHeight,
                          int* handles) {
  if (handles == nullptr) return -1;
  for (int n = 0; n < total; ++n) handles[n] = -1;
  if (fileName == nullptr) return -1;
  const std::string what = kit::Describe("LoadSplitImageHandles", fileName);
  kit::DecodedImage decoded;
  if (!kit::DecodeFile(fileName, what.c_str(), decoded)) return -1;
  return kit::Split(decoded, what.c_str(), total, perRow, rows, frameWidth, frameHeight, handles);
}

int DeriveImageHandle(int x, int y, int width, int height, int source) {
  const kit::Image* image = kit::Find(source);
  if (image == nullptr) return -1;
  if (x < 0 || y < 0 || width <= 0 || height <= 0 || std::int64_t(x) + width > image->width ||
      std::int64_t(y) + height > image->height) {
    kit::Log("Image: DeriveImageHandle: %d x %d at (%d, %d) lies outside image %d (%d x %d)", width, height, x, y,
             source, image->width, image->height);
    return -1;
  }
  const int picture = image->picture;
  const int left = image->x + x;
  const int top = image->y + y;
  const kit::DecodedImage& pic = kit::pictures[std::size_t(picture)];
  const std::size_t spans = kit::CountSpans(pic, left, top, width, height);
  if (!kit::TakeSpanBudget(kit::SpanBytes(spans, height), pic, "DeriveImageHandle")) return -1;
  return kit::AddImage(picture, left, top, width, height, spans);  // image may move as the table grows
}

int DrawImageAt(int x, int y, int handle, int transparent) {
  if (kit::Find(handle) == nullptr) return -1;
  kit::DrawImageOn(kit::DrawTarget(), x, y, handle, transparent != 0, kit::CurrentBlendMode());
  return 0;
}
