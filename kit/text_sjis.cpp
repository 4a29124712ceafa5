// text_sjis.cpp - the game's texts are Shift-JIS bytes; the fonts want UTF-8. Code page 932 through iconv:
// glibc's plain "SHIFT_JIS" turns 0x5C and 0x7E into yen and overline and refuses the NEC characters.
#include <iconv.h>

#include <cerrno>
#include <string>
#include <vector>

#include "internal.h"

namespace kit {

std::string SjisToUtf8(const std::string& sjis) {
  static iconv_t converter = iconv_open("UTF-8", "CP932");
  static const char kReplacement[] = "\xEF\xBF\xBD";
  std::string utf8;
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    // No CP932 table: ASCII stays readable, the rest is replaced.
    for (char c : sjis) utf8 += static_cast<unsigned char>(c) < 0x80 ? std::string(1, c) : std::string(kReplacement);
    return utf8;
  }
  // One Shift-JIS byte never becomes more than three UTF-8 bytes.
  std::vector<char> out(sjis.size() * 3 + 4);
  char* in = const_cast<char*>(sjis.data());
  std::size_t inLeft = sjis.size();
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  while (inLeft > 0) {
    char* outAt = out.data();
    std::size_t outLeft = out.size();
    const std::size_t result = iconv(converter, &in, &inLeft, &outAt, &outLeft);
    utf8.append(out.data(), std::size_t(outAt - out.data()));
    if (result != static_cast<std::size_t>(-1)) break;
    if (errno == EILSEQ) {
      utf8 += kReplacement;
      ++in;
      --inLeft;
      iconv(converter, nullptr, nullptr, nullptr, nullptr);
    } else if (errno == EINVAL) {  // a lead byte at the very end
      utf8 += kReplacement;
      break;
    } else {
      break;
    }
  }
  return utf8;
}

}  // namespace kit
