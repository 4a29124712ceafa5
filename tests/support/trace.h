// trace.h - reads the JSON-lines trace that shooter-replay writes: one row per presented frame.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// A parsed JSON value; enough for the trace's rows.
struct Json {
  enum Kind { Null, Number, String, Array, Object } kind = Null;
  double number = 0;
  std::string text;
  std::vector<Json> items;          // an array's items, or an object's values
  std::vector<std::string> names;   // an object's names, one per value in items

  const Json& operator[](const std::string& name) const;  // a Null value when there is no such field
};

bool ParseJson(const std::string& text, Json& out);  // false unless text is one whole JSON value

struct Entry {
  int slot;
  double x, y;
};

struct Frame {
  std::uint32_t frame = 0, ms = 0;
  int scene = 0;
  double shipX = 0, shipY = 0;
  int scrollX = 0, bossLife = 0, explosion = 0, hitFlash = 0;
  std::vector<Entry> enemies, bullets, shots;  // live records, in slot order
  std::string text;                            // the on-screen text output
  Json row;                                    // the whole row, for fields not named above
  std::string line;                            // the row as written

  const Entry* Enemy(int slot) const;  // nullptr when that slot is not live
  int Parts() const;                   // live boss parts
};

// Every row of the file; a row that is not a JSON object fails the test and is left out.
std::vector<Frame> ReadTrace(const std::filesystem::path& file);

}  // namespace test_support
