// The toolkit started from the program's own "adinit.dat" for each test.
#pragma once

#include <gtest/gtest.h>

#include "platform/cadkit/toolkit.h"

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cad::DwgKitInit(ORB_CADKIT_INIT)) << cad::DwgKitErrorText(cad::DwgKitLastError());
  }
  void TearDown() override { cad::DwgKitShutdown(); }
};
