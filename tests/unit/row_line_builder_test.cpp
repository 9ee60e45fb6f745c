// Row lines are built from the field texts, each in double quotes and followed by a comma,
// byte for byte; the finished line goes into the list as a copy of its own.

#include "download/row_line_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/run_state.h"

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
    RunState state;
    AddQuoted(state, value);
    EXPECT_EQ(state.RowLine, expected);
  }
}

TEST(AddQuoted, SuccessiveFieldsFollowOneAnother) {
  RunState state;
  state.RowLine = "\"earlier\",";
  for (const char* text : {"ABC", "", "12"}) AddQuoted(state, text);
  EXPECT_EQ(state.RowLine, "\"earlier\",\"ABC\",\"\",\"12\",");
}

TEST(AddRowLine, AddsACopyAtTheEnd) {
  RunState state;
  state.RowLine = "\"b\"";
  AddRowLine(state);
  state.RowLine = "";
  AddRowLine(state);
  state.RowLine = "\"a\"";
  AddRowLine(state);
  state.RowLine = "changed";
  ASSERT_EQ(state.RowLines.Count(), 3u);
  EXPECT_EQ(state.RowLines[0], "\"b\"");
  EXPECT_EQ(state.RowLines[1], "");
  EXPECT_EQ(state.RowLines[2], "\"a\"");
}

}  // namespace
