// The list values of GETFIR1 (or GETFIR2) drive one run of a $parm02 statement per value;
// the rows of all runs end up sorted together in one download file.

#include <gtest/gtest.h>

#include <cstdio>

#include "harness.h"

namespace {

const char* const kTables =
    "CREATE TABLE liste (terminal TEXT, nr INTEGER, wert TEXT);"
    "CREATE TABLE daten (schluessel TEXT, text TEXT);"
    // A run with an empty $parm02 finds these rows, a run that does not happen does not.
    "INSERT INTO daten VALUES ('', 'leer'), ('fest', 'einmal'),"
    " ('A', 'z'), ('A', 'm'), ('B', 'a'), ('C', 'k');";

const char* const kGetfir1 =
    "[GETFIR1]\n"
    "SQL001=SELECT wert FROM liste WHERE terminal = '$parm01' ORDER BY nr\n";
const char* const kGetfir2 =
    "[GETFIR2]\n"
    "SQL001=SELECT wert FROM liste WHERE terminal = 'ALLE$parm01' ORDER BY nr\n";

// $parm02 in two places; PLAIN has the placeholder in capitals only, which is none.
const char* const kMain =
    "[MAIN]\n"
    "SQL001=SELECT text, '$parm02' FROM daten WHERE schluessel = '$parm02'\n"
    "[BOTH]\n"
    "SQL001=SELECT text, '$parm02', '$parm01' FROM daten WHERE schluessel = '$parm02'\n"
    "[PLAIN]\n"
    "SQL001=SELECT text, '$PARM02' FROM daten WHERE schluessel = 'fest'\n";

struct ListCase {
  const char* name;
  std::string rows;        // further SQL, usually rows of liste
  std::string list_sections;
  const char* section;
  std::string file;        // the download file afterwards; empty: not there
  int count;
  std::string messages = "";  // printed before the count message
  const char* terminal = "T1";
  int exit_code = 0;       // 8 when the database refused a statement
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class ListValuesTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListValuesTest, RunsTheMainStatementOncePerListValue) {
  const ListCase& c = GetParam();
  ToolTree tree;
  tree.WriteLogin("SQLITE", "DB", "leser", "geheim");
  tree.AddSqlite("DB", std::string(kTables) + c.rows);
  tree.WriteStatements("SQLITE", c.list_sections + kMain);

  RunResult r = tree.Run({c.section, c.terminal, "out.dta", "0"});
  EXPECT_EQ(r.exit_code, c.exit_code);
  EXPECT_EQ(MaskDriverText(r.out),
            c.messages + std::to_string(c.count) + " Saetze kopiert in Datei out.dta \n");
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), c.file);
  EXPECT_EQ(fs::exists(tree.work() / "out.dta"), !c.file.empty());
}

std::string ListRows(const std::string& terminal, const std::vector<std::string>& values) {
  std::string sql;
  for (size_t i = 0; i < values.size(); ++i) {
    sql += "INSERT INTO liste VALUES ('" + terminal + "', " + std::to_string(i + 1) + ", " +
           values[i] + ");";
  }
  return sql;
}

// `count` list values k001, k002, ..., each with one row v001, v002, ... of its own.
std::string NumberedListRows(int count) {
  std::vector<std::string> values;
  std::string sql;
  for (int i = 1; i <= count; ++i) {
    char key[8];
    std::snprintf(key, sizeof key, "%03d", i);
    values.push_back(std::string("'k") + key + "'");
    sql += std::string("INSERT INTO daten VALUES ('k") + key + "', 'v" + key + "');";
  }
  return ListRows("T1", values) + sql;
}

// Every run finds the row of its own value, once: none puts the empty text in place.
std::string NumberedListFile(int count) {
  std::string file;
  for (int i = 1; i <= count; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "\"v%03d\",\"k%03d\"\r\n", i, i);
    file += line;
  }
  return file;
}

const std::string kBothLists = std::string(kGetfir1) + kGetfir2;

INSTANTIATE_TEST_SUITE_P(
    ListValuesE2e, ListValuesTest,
    ::testing::Values(
        ListCase{"ThreeValuesSortedTogether", ListRows("T1", {"'A'", "'B'", "'C'"}) +
                     ListRows("ALLE", {"'C'"}),
                 kBothLists, "MAIN",
                 "\"a\",\"B\"\r\n\"k\",\"C\"\r\n\"m\",\"A\"\r\n\"z\",\"A\"\r\n", 4},
        ListCase{"EqualValuesRunTwice", ListRows("T1", {"'B'", "'B'"}), kBothLists, "MAIN",
                 "\"a\",\"B\"\r\n\"a\",\"B\"\r\n", 2},
        ListCase{"SecondListWhenFirstIsEmpty", ListRows("ALLE", {"'B'", "'C'"}), kBothLists,
                 "MAIN", "\"a\",\"B\"\r\n\"k\",\"C\"\r\n", 2},
        ListCase{"NoValuesMainNotRun", "", kBothLists, "MAIN", "", 0},
        ListCase{"NoValuesStatementWithoutPlaceholderRunsOnce", "", kBothLists, "PLAIN",
                 "\"einmal\",\"$PARM02\"\r\n", 1},
        ListCase{"ValuesStatementWithoutPlaceholderRunsOnce",
                 ListRows("T1", {"'A'", "'B'", "'C'"}), kBothLists, "PLAIN",
                 "\"einmal\",\"$PARM02\"\r\n", 1},
        ListCase{"ThirtyFiveValues", NumberedListRows(35), kBothLists, "MAIN",
                 NumberedListFile(35), 35},
        ListCase{"SixHundredValues", NumberedListRows(600), kBothLists, "MAIN",
                 NumberedListFile(600), 600},
        ListCase{"NullValueIsEmptyText", ListRows("T1", {"NULL", "'A'"}), kBothLists, "MAIN",
                 "\"leer\",\"\"\r\n\"m\",\"A\"\r\n\"z\",\"A\"\r\n", 3},
        ListCase{"QuoteDoubled",
                 ListRows("T1", {"'O''K'"}) + "INSERT INTO daten VALUES ('O''K', 'quote');",
                 kBothLists, "MAIN", "\"quote\",\"O'K\"\r\n", 1},
        ListCase{"ValueWithFirstPlaceholderGetsTerminalName",
                 ListRows("T1", {"'X$parm01'"}) + "INSERT INTO daten VALUES ('XT1', 'terminal');",
                 kBothLists, "MAIN", "\"terminal\",\"XT1\"\r\n", 1},
        ListCase{"ValueWithSecondPlaceholderInsertedOnce",
                 ListRows("T1", {"'$parm02'"}) + "INSERT INTO daten VALUES ('$parm02', 'roh');",
                 kBothLists, "MAIN", "\"roh\",\"$parm02\"\r\n", 1},
        ListCase{"SecondPlaceholderInListStatementStays",
                 ListRows("T1", {"'A'"}) + "INSERT INTO daten VALUES ('$parm02A', 'literal');",
                 "[GETFIR1]\nSQL001=SELECT '$parm02' || wert FROM liste WHERE terminal = "
                 "'$parm01'\n",
                 "MAIN", "\"literal\",\"$parm02A\"\r\n", 1},
        // $parm02 is replaced before $parm01, so the terminal name's copy stays as it is.
        ListCase{"TerminalNameWithSecondPlaceholderStays", ListRows("x$parm02", {"'B'"}),
                 kBothLists, "BOTH", "\"a\",\"B\",\"x$parm02\"\r\n", 1, "", "x$parm02"},
        ListCase{"NoFirstListSecondNotTried", ListRows("ALLE", {"'B'", "'C'"}), kGetfir2, "MAIN",
                 "", 0},
        ListCase{"RejectedFirstListFallsBackToSecond", ListRows("ALLE", {"'B'"}),
                 std::string("[GETFIR1]\nSQL001=SELECT wert FROM fehlt\n") + kGetfir2, "MAIN",
                 "\"a\",\"B\"\r\n", 1,
                 "Exception bei Datenbank Open\n SELECT wert FROM fehlt \r\n"
                 "<Treiber>\n\n"
                 "Exception bei Datenbank FindFirst\n SELECT wert FROM fehlt \r\n"
                 "Qry1: Operation bei geschlossener Datenmenge nicht ausführbar\n\n",
                 "T1", 8}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return info.param.name; });

// With no list value the target keeps its content: the file is not even opened.
TEST(ListValuesTargetE2eTest, NoValuesLeaveAnExistingTargetUntouched) {
  ToolTree tree;
  tree.WriteLogin("SQLITE", "DB", "leser", "geheim");
  tree.AddSqlite("DB", kTables);
  tree.WriteStatements("SQLITE", kBothLists + kMain);
  const std::string old = "\"alt\"\r\nunvollstaendig";
  for (const char* flag : {"0", "1"}) {
    WriteFile(tree.work() / "out.dta", old);
    RunResult r = tree.Run({"MAIN", "T1", "out.dta", flag});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "0 Saetze kopiert in Datei out.dta \n");
    EXPECT_EQ(ReadFile(tree.work() / "out.dta"), old);
  }
}

}  // namespace
