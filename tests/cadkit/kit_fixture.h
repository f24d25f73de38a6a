// The toolkit started from the program's own "adinit.dat" for each test.
#pragma once

#include <gtest/gtest.h>

#include "platform/cadkit/toolkit.h"

class KitTest : public ::testing::Test {
 protected:
  // Started as an exchange starts it: the readers set up and entities
  // loaded.
  void SetUp() override {
    ASSERT_TRUE(cad::DwgKitInit(ORB_CADKIT_INIT)) << cad::DwgKitErrorText(cad::DwgKitLastError());
    cad::DwgKitSetupReaderA();
    cad::DwgKitSetupReaderB();
    cad::DwgKitSetLoadFlag(true);
  }
  void TearDown() override { cad::DwgKitShutdown(); }
};
