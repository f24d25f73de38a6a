// A fresh font-number table for a test: the configuration folder points at a
// new temporary folder while the object lives, so that the numbers a test
// hands out start from an empty table and are thrown away afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/fonts/font_numbers.h"

class TempFontTable {
 public:
  TempFontTable() {
    char tmpl[] = "/tmp/orb-fontnum-XXXXXX";
    if (!mkdtemp(tmpl)) ADD_FAILURE() << "no temporary folder";
    dir_ = tmpl;
    old_ = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    tb::ReloadFontNumberTable();
  }
  ~TempFontTable() {
    if (old_.empty())
      unsetenv("XDG_CONFIG_HOME");
    else
      setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    tb::ReloadFontNumberTable();
    std::filesystem::remove_all(dir_);
  }
  TempFontTable(const TempFontTable&) = delete;
  TempFontTable& operator=(const TempFontTable&) = delete;
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_, old_;
};

// A fixture whose every test has a table of its own.
class FreshFontTable : public ::testing::Test {
 protected:
  TempFontTable table_;
  const std::string& dir_ = table_.dir();
};
