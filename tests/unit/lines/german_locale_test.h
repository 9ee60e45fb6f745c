#pragma once
// What the tests of the sort share: the German locale in UTF-8, under which most of them
// compare lines, and the sign of a comparison.

#include <gtest/gtest.h>

#include "unit/unit_test_support.h"

namespace unit {

class GermanLocaleTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!locale_.ok()) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  }
  ScopedLocale locale_{"de_DE.UTF-8"};
};

inline int Sign(int value) { return (value > 0) - (value < 0); }

}  // namespace unit
