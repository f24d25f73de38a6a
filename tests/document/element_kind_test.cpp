#include "document/element_kind.h"

#include <gtest/gtest.h>

TEST(ElementKind, PlaceholderUntilTestsLand) { SUCCEED(); }
