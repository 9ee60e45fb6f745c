// List values for the second placeholder, as far as they work without a database: the
// preparation of the working statement for the next list position, every position of the
// list with its own value, and a statement file that refuses the list sections.

#include "app/list_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/run_state.h"
#include "query/data_module.h"
#include "unit/capturing_console.h"
#include "unit/unit_test_support.h"

namespace {

class SetParm02Test : public testing::Test {
 protected:
  SetParm02Test() {
    state_.console = &console_;
    // Positions 1 to 35; no store ends at 30. Built by appending: GCC 12 warns wrongly of
    // an overlap in assigning a literal to an element.
    std::vector<std::string> values = {"A", "O'Hara", "x$parm02y", "$parm01"};
    values.resize(29);
    values.emplace_back("thirtieth");
    values.emplace_back("thirty-first");
    values.resize(34);
    values.emplace_back("last");
    state_.FirValues = std::move(values);
  }

  unit::CapturingConsole console_;
  RunState state_;
};

struct Parm02Step {
  int32_t fir_index_before;
  std::string statement;
  int32_t fir_index_after;
  std::string working;
  bool used;
};

TEST_F(SetParm02Test, PreparesTheWorkingStatementForTheNextListPosition) {
  const std::string two = "A = '$parm02' OR B = '$parm02'";
  const std::vector<Parm02Step> steps = {
      {0, two, 1, "A = 'A' OR B = 'A'", true},
      {1, two, 2, "A = 'O''Hara' OR B = 'O''Hara'", true},
      {2, "K = '$parm02'", 3, "K = 'x$parm02y'", true},
      // $parm01 in a list value is left for the run, which puts the terminal name there.
      {3, "K = '$parm02'", 4, "K = '$parm01'", true},
      {29, "K = '$parm02'", 30, "K = 'thirtieth'", true},
      {30, "K = '$parm02'", 31, "K = 'thirty-first'", true},
      {31, "K = '$parm02'", 32, "K = ''", true},
      {34, "K = '$parm02'", 35, "K = 'last'", true},
      // Past the list: the working statement after the last run, which does not run.
      {35, "K = '$parm02'", 36, "K = ''", true},
      {40, "K = '$parm02'", 41, "K = ''", true},
      {-1, "K = '$parm02'", 0, "K = ''", true},
      {0, "SELECT 1", 1, "SELECT 1", false},
      {0, "K = '$PARM02' OR L = '$Parm02'", 1, "K = '$PARM02' OR L = '$Parm02'", false},
      {0, "K = '$parm01'", 1, "K = '$parm01'", false},
  };
  for (const Parm02Step& s : steps) {
    state_.FirIndex = s.fir_index_before;
    state_.SqlStatement = s.statement;
    state_.TempSqlStatement = "stale working statement";
    state_.Parm02Used = !s.used;
    SetParm02(state_);
    EXPECT_EQ(state_.FirIndex, s.fir_index_after) << s.statement;
    EXPECT_EQ(state_.TempSqlStatement, s.working) << "index " << s.fir_index_after;
    EXPECT_EQ(state_.Parm02Used, s.used) << s.statement;
    EXPECT_EQ(state_.SqlStatement, s.statement);
  }
  EXPECT_EQ(console_.Text(), "");
}

TEST_F(SetParm02Test, ConsecutiveCallsWalkThroughTheSlots) {
  state_.SqlStatement = "$parm02";
  std::vector<std::string> seen;
  for (int k = 0; k < 5; ++k) {
    SetParm02(state_);
    seen.push_back(state_.TempSqlStatement);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "O''Hara", "x$parm02y", "$parm01", ""}));
  EXPECT_EQ(state_.FirIndex, 5);
}

// "v<k>", built by appending, for the same warning of GCC 12.
std::string NumberedValue(int k) {
  std::string value = "v";
  value += std::to_string(k);
  return value;
}

TEST_F(SetParm02Test, ManyValuesEachGetTheirOwnRun) {
  state_.FirValues.clear();
  for (int k = 1; k <= 600; ++k) state_.FirValues.push_back(NumberedValue(k));
  state_.SqlStatement = "K = '$parm02'";
  for (int k = 1; k <= 600; ++k) {
    SetParm02(state_);
    ASSERT_EQ(state_.TempSqlStatement, "K = '" + NumberedValue(k) + "'");
  }
  SetParm02(state_);
  EXPECT_EQ(state_.TempSqlStatement, "K = ''");
}

TEST(StoreFirValue, BeforeTheFirstPositionStoresNothingAndReadsNoRow) {
  RunState state;  // no data module: reading a row would fail
  for (int32_t count : {0, -3}) {
    state.FirCount = count;
    StoreFirValue(state);
  }
  EXPECT_TRUE(state.FirValues.empty());
}

TEST(GetFirValues, RefusedListSectionEndsBeforeAnyStatementRuns) {
  unit::TempDir dir;
  unit::CapturingConsole console;
  RunState state;
  state.console = &console;
  state.dm1 = std::make_unique<Tdm1>();
  state.executable_path = (dir / "QUARNELSTROBEX.EXE").string();
  state.DbSys = "SYS1";
  state.FirCount = 5;
  // No statement file: GETFIR1 has no first line, which the statement file refuses.
  EXPECT_EQ(GetFirValues(state), 3);
  EXPECT_EQ(state.FirCount, 0);
  EXPECT_EQ(state.SqlStatement, " ");
  EXPECT_FALSE(state.dm1->VELMORANT.Connected());
  EXPECT_EQ(console.Text(), "");
}

}  // namespace
