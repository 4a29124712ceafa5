// files.h - a whole file read or written in one call, for the tests' fixtures and results.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// The whole file as bytes, or "" when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// Writes the bytes as the whole file; false (with a test failure added) when it cannot.
bool WriteFile(const std::filesystem::path& path, const std::string& bytes);
bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace test_support
