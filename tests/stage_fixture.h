// stage_fixture.h - shared set-up for the stage suites: clean tables and the speeds of a 60 Hz display.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/entity.h"
#include "game/main.h"
#include "game/records.h"
#include "game/speed.h"

// Every entity table zeroed, speed of code n = n (not Half Mode), the ship in its shape.
class StageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(static_cast<void*>(playerRecords), 0, sizeof playerRecords);
    std::memset(static_cast<void*>(enemies), 0, sizeof enemies);
    std::memset(static_cast<void*>(bullets), 0, sizeof bullets);
    SetSpeeds(1.0f);
    ApplyShape(ship, SHAPE_SHIP);
    frameCounter = 0;
  }
  // Speed of code n = n * factor; a factor of 0.6 or less is Half Mode.
  static void SetSpeeds(float factor) {
    for (int n = 1; n <= SPEED_CODES; n++) speedTable[n - 1] = static_cast<float>(n) * factor;
  }
  static int LiveCount(const Entity* table, int count) {
    int live = 0;
    for (int i = 0; i < count; i++) live += table[i].life > 0;
    return live;
  }
};

// A directory of its own for a test's data files, removed afterwards.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/shooter-stage-XXXXXX";
    const char* made = mkdtemp(pattern);
    path_ = made ? made : "/tmp";
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string full = path_ + "/" + name;
    std::FILE* f = std::fopen(full.c_str(), "wb");
    if (f) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return full;
  }
  std::string Missing() const { return path_ + "/missing"; }

 private:
  std::string path_;
};
