// Row lines are built from the field texts, each in double quotes and followed by a comma,
// byte for byte; the finished line goes into the store as a copy of its own.

#include "lines/row_line_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lines/row_line_store.h"

namespace {

TEST(AddQuoted, AppendsQuoteValueQuoteComma) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ABC", "\"ABC\","},
      {"", "\"\","},
      // Quotes, commas, line ends and NUL bytes are neither escaped nor removed.
      {"a\"b,c", "\"a\"b,c\","},
      {"x\r\ny", "\"x\r\ny\","},
      {std::string("n\0l", 3), std::string("\"n\0l\",", 6)},
      {" padded ", "\" padded \","},
  };
  for (const auto& [value, expected] : cases) {
    std::string line;
    AddQuoted(line, value);
    EXPECT_EQ(line, expected);
  }
}

TEST(AddQuoted, SuccessiveFieldsFollowOneAnother) {
  std::string line = "\"earlier\",";
  for (const char* text : {"ABC", "", "12"}) AddQuoted(line, text);
  EXPECT_EQ(line, "\"earlier\",\"ABC\",\"\",\"12\",");
}

TEST(FinishRowLine, RemovesTheCommaBehindTheLastFieldOnly) {
  const std::vector<std::vector<std::string>> rows = {{"ABC", "", "12"}, {"x"}, {""}, {}};
  const std::vector<std::string> expected = {"\"ABC\",\"\",\"12\"", "\"x\"", "\"\"", ""};
  for (size_t r = 0; r < rows.size(); ++r) {
    std::string line;
    for (const std::string& field : rows[r]) AddQuoted(line, field);
    FinishRowLine(line);
    EXPECT_EQ(line, expected[r]) << "row " << r;
  }
}

TEST(RowLineStore, AddsACopyAtTheEnd) {
  RowLineStore store;
  std::string line = "\"b\"";
  ASSERT_TRUE(store.Add(line).ok());
  line = "";
  ASSERT_TRUE(store.Add(line).ok());
  line = "\"a\"";
  ASSERT_TRUE(store.Add(line).ok());
  line = "changed";
  ASSERT_EQ(store.Count(), 3u);
  std::vector<std::string> kept;
  ASSERT_TRUE(store
                  .ForEachLine([&](std::string_view l) {
                    kept.emplace_back(l);
                    return true;
                  })
                  .ok());
  EXPECT_EQ(kept, (std::vector<std::string>{"\"b\"", "", "\"a\""}));
}

}  // namespace
