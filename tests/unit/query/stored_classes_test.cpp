// The wrapper that asks SQLite the class of every value, and the reading of its column of
// classes.

#include "query/stored_classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(StoredClasses, WrapperGivesColumnsThenTheirClasses) {
  EXPECT_EQ(WithStoredClasses("SELECT a, b, c FROM t;\r\n", 3, {0, 2}),
            "WITH quarnel_result(c1, c2, c3) AS (\r\nSELECT a, b, c FROM t\r\n) "
            "SELECT c1, c2, c3, (typeof(c1) || typeof(c3)) "
            "FROM (SELECT * FROM quarnel_result LIMIT -1 OFFSET 0)");
}

// The wrapper's name never is one that the statement uses, in any letter case.
TEST(StoredClasses, WrapperNameNotInTheStatement) {
  const std::string text =
      WithStoredClasses("SELECT * FROM Quarnel_Result JOIN quarnel_result_1 USING (id)", 1, {0});
  EXPECT_EQ(text.rfind("WITH quarnel_result_2(c1) AS (", 0), 0u) << text;
  EXPECT_NE(text.find("FROM quarnel_result_2 LIMIT"), std::string::npos) << text;
}

// Many columns: the classes are joined in a tree whose depth grows with the logarithm of
// their number, since SQLite bounds the depth of an expression (1000).
TEST(StoredClasses, ManyColumnsJoinedShallowly) {
  std::vector<size_t> asked;
  for (size_t i = 0; i < 1999; ++i) asked.push_back(i);
  const std::string text = WithStoredClasses("SELECT 1", asked.size(), asked);
  size_t depth = 0;
  size_t deepest = 0;
  for (char c : text) {
    if (c == '(') deepest = std::max(deepest, ++depth);
    if (c == ')') --depth;
  }
  EXPECT_LE(deepest, 14u);
  EXPECT_NE(text.find("typeof(c1999)"), std::string::npos);
}

TEST(StoredClasses, SplitsTheNamesOfTheClasses) {
  const auto classes = SplitStoredClasses("integerrealtextblobnullinteger", 6);
  ASSERT_TRUE(classes);
  EXPECT_EQ(*classes,
            (std::vector<std::string_view>{"integer", "real", "text", "blob", "null", "integer"}));
  EXPECT_EQ(SplitStoredClasses("", 0)->size(), 0u);
  EXPECT_LE(std::string("integerinteger").size(), StoredClassesWidth(2));
}

// A text that is not the names of `count` classes is refused, not guessed at.
TEST(StoredClasses, RefusesAnythingElse) {
  const struct {
    const char* names;
    size_t count;
  } kCases[] = {
      {"integerreal", 3}, {"integerrealtext", 2}, {"integerreaX", 2}, {"inte", 1}, {"", 1},
      {"Real", 1}};
  for (const auto& c : kCases) EXPECT_FALSE(SplitStoredClasses(c.names, c.count)) << c.names;
}

}  // namespace
