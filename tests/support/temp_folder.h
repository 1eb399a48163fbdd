// A fresh, empty folder for one test, removed afterwards. The name carries the
// test's own name and the process id: ctest runs every test as its own process,
// side by side, so a shared name would let one test's clean-up empty another's.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::temp_directory_path() /
          (std::string("melvora-") + info->test_suite_name() + "-" + info->name() + "-" +
           std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  void touch(const std::string& name, const std::string& text = "{}") {
    std::ofstream(dir / name) << text;
  }

  // The folder's names, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      out.push_back(e.path().filename().string());
    std::ranges::sort(out);
    return out;
  }

  std::filesystem::path dir;
};
