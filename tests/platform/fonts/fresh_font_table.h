// A test fixture that points the configuration folder at a fresh temporary
// folder, so that the font-number table the tests add to starts empty and is
// thrown away afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/fonts/font_numbers.h"

class FreshFontTable : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/orb-fontnum-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    old_ = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    tb::ReloadFontNumberTable();
  }
  void TearDown() override {
    if (old_.empty())
      unsetenv("XDG_CONFIG_HOME");
    else
      setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    tb::ReloadFontNumberTable();
    std::filesystem::remove_all(dir_);
  }
  std::string dir_, old_;
};
