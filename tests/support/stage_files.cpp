// stage_files.cpp - the minimal stage's files.
#include "tests/support/stage_files.h"

#include "game/stagemap.h"
#include "tests/support/files.h"

namespace test_support {

std::string EmptyMap(int columns) {
  // The first line is the column count, followed by MAP_ROWS rows of '0' cells, each line ending
  // CR LF; with 3 columns that is 3 and then 000 on every row.
  std::string map = std::to_string(columns) + "\r\n";
  for (int r = 0; r < MAP_ROWS; ++r) map += std::string(static_cast<std::size_t>(columns), '0') + "\r\n";
  return map;
}

void WriteMinimalStage(const std::filesystem::path& dir, int columns) {
  // create_directories does nothing when C_MEDIA already exists.
  std::filesystem::create_directories(dir / "C_MEDIA");
  WriteFile(dir / "C_MEDIA" / "map.dat", EmptyMap(columns));
  WriteFile(dir / "C_MEDIA" / "zako01.pat", std::string(kStillPattern));
}

}  // namespace test_support
