// input_file.h - hands a fuzz input to the game's loaders as a real file, kept on a tmpfs.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the bytes to this process's input file and returns its path; aborts when it cannot.
const char* WriteFuzzInput(const std::uint8_t* data, std::size_t size);

// A path that names no file: the loaders' image loads then fail quietly.
constexpr const char* MISSING_IMAGE = "/nonexistent/shooter-fuzz/none.bmp";
