// stage_files.h - the least a stage needs for the game to start: a map of empty cells and one
// pattern that stands still, as the files the game reads (lines ending CR LF).
#pragma once

#include <filesystem>
#include <string>

namespace test_support {

// One pattern: step 0 stands still for ever (0 frames, repeated).
inline constexpr char kStillPattern[] = "1\r\n1\r\n0,0,0\r\n";

// map.dat of the given width, every cell empty.
std::string EmptyMap(int columns);

// C_MEDIA/map.dat (EmptyMap) and C_MEDIA/zako01.pat (kStillPattern) in dir, C_MEDIA made if need be.
void WriteMinimalStage(const std::filesystem::path& dir, int columns);

}  // namespace test_support
