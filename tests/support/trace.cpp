// trace.cpp - a small JSON reader and the trace rows built from it.
#include "tests/support/trace.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>

namespace test_support {
namespace {

// Recursive-descent reader over a borrowed string: s_ is a reference, so the text must outlive the
// reader, as it does inside ParseJson.
class JsonReader {
 public:
  explicit JsonReader(const std::string& s) : s_(s) {}

  // The whole text must be one value; trailing spaces are allowed, but anything else after the
  // value fails, so the input {} x is rejected.
  bool Read(Json& out) {
    const bool ok = Value(out);
    Space();
    return ok && pos_ == s_.size();
  }

 private:
  void Space() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  // Skips spaces, then consumes c only if it comes next.
  bool Eat(char c) {
    Space();
    if (pos_ < s_.size() && s_[pos_] == c) return ++pos_, true;
    return false;
  }
  bool Str(std::string& out) {
    if (!Eat('"')) return false;
    while (pos_ < s_.size() && s_[pos_] != '"') {
      char c = s_[pos_++];
      // After a backslash, n and t become newline and tab, u reads four hex digits, and any other
      // character is kept as it is, which covers an escaped quote or backslash.
      if (c == '\\' && pos_ < s_.size()) {
        c = s_[pos_++];
        if (c == 'u' && pos_ + 4 <= s_.size()) {
          // The code point is written as UTF-8 of one to three bytes: u00e9 is 0xE9, which is
          // below 0x800 and gives 0xC3 0xA9.
          const unsigned code = static_cast<unsigned>(std::stoul(s_.substr(pos_, 4), nullptr, 16));
          pos_ += 4;
          if (code < 0x80) {
            out += static_cast<char>(code);
          } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
          } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
          }
          continue;
        }
        if (c == 'n') c = '\n';
        if (c == 't') c = '\t';
      }
      out += c;
    }
    return Eat('"');
  }
  bool Value(Json& v) {
    Space();
    if (pos_ >= s_.size()) return false;
    const char c = s_[pos_];
    // Object names and values are kept in two parallel vectors in their order, and a repeated name
    // is kept twice.
    if (c == '{') {
      ++pos_;
      v.kind = Json::Object;
      // An empty object or array is accepted right after the opening bracket.
      if (Eat('}')) return true;
      do {
        std::string name;
        Json item;
        if (!Str(name) || !Eat(':') || !Value(item)) return false;
        v.names.push_back(std::move(name));
        v.items.push_back(std::move(item));
      } while (Eat(','));
      return Eat('}');
    }
    if (c == '[') {
      ++pos_;
      v.kind = Json::Array;
      if (Eat(']')) return true;
      do {
        Json item;
        if (!Value(item)) return false;
        v.items.push_back(std::move(item));
      } while (Eat(','));
      return Eat(']');
    }
    if (c == '"') {
      v.kind = Json::String;
      return Str(v.text);
    }
    // null leaves v as it was constructed.
    if (s_.compare(pos_, 4, "null") == 0) {
      pos_ += 4;
      return true;
    }
    // Anything else must read as a number; stod looks at most 40 characters ahead, and a failure
    // there, as with true or false, fails the parse.
    std::size_t used = 0;
    try {
      v.number = std::stod(s_.substr(pos_, 40), &used);
    } catch (...) {
      return false;
    }
    v.kind = Json::Number;
    pos_ += used;
    // used is the number of characters stod consumed, so a value it could not start on fails.
    return used > 0;
  }

  const std::string& s_;
  std::size_t pos_ = 0;
};

// Each entry is an array of at least slot, x and y; shorter ones are reported as a test failure
// and skipped, and extra items are ignored.
std::vector<Entry> Entries(const Json& list) {
  std::vector<Entry> out;
  for (const Json& e : list.items) {
    if (e.items.size() < 3) {
      ADD_FAILURE() << "a trace entry without slot, x and y";
      continue;
    }
    // The slot number is truncated to int.
    out.push_back({static_cast<int>(e.items[0].number), e.items[1].number, e.items[2].number});
  }
  return out;
}

// A missing index reads as 0, so a ship array of one item gives y 0.
double At(const Json& list, std::size_t i) { return i < list.items.size() ? list.items[i].number : 0.0; }

}  // namespace

const Json& Json::operator[](const std::string& name) const {
  // A missing name returns this shared empty value, so chained lookups on absent fields read as
  // its defaults instead of failing.
  static const Json none;
  // The first item with the name wins.
  for (std::size_t i = 0; i < names.size() && i < items.size(); ++i)
    if (names[i] == name) return items[i];
  return none;
}

bool ParseJson(const std::string& text, Json& out) { return JsonReader(text).Read(out); }

const Entry* Frame::Enemy(int slot) const {
  // Returns the first entry with that slot; the pointer points into enemies and stays valid only
  // while that vector is unchanged.
  for (const Entry& e : enemies)
    if (e.slot == slot) return &e;
  return nullptr;
}

int Frame::Parts() const {
  int n = 0;
  // Counts the entries whose slot is 1 to 24 inclusive.
  for (const Entry& e : enemies) n += e.slot >= 1 && e.slot <= 24;
  return n;
}

std::vector<Frame> ReadTrace(const std::filesystem::path& file) {
  std::vector<Frame> frames;
  // Reads one JSON object per line; a file that cannot be opened gives no lines and an empty
  // result.
  std::ifstream in(file);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    Frame f;
    // A bad line fails the test with its file and line number but is skipped, so the frames after
    // it are still read.
    if (!ParseJson(line, f.row) || f.row.kind != Json::Object) {
      ADD_FAILURE() << file << ":" << number << ": not a JSON object: " << line;
      continue;
    }
    const Json& j = f.row;
    // Absent fields read as the empty value's number through operator[], and the casts truncate
    // any fraction.
    f.frame = static_cast<std::uint32_t>(j["frame"].number);
    f.ms = static_cast<std::uint32_t>(j["ms"].number);
    f.scene = static_cast<int>(j["scene"].number);
    f.shipX = At(j["ship"], 0);
    f.shipY = At(j["ship"], 1);
    f.scrollX = static_cast<int>(j["scrollX"].number);
    f.bossLife = static_cast<int>(j["bossLife"].number);
    f.enemies = Entries(j["enemies"]);
    f.bullets = Entries(j["bullets"]);
    f.shots = Entries(j["shots"]);
    f.explosion = static_cast<int>(j["explosion"].number);
    f.hitFlash = static_cast<int>(j["hitFlash"].number);
    f.text = j["text"].text;
    // The raw line is moved in only after parsing, which needed it.
    f.line = std::move(line);
    frames.push_back(std::move(f));
  }
  return frames;
}

}  // namespace test_support
