// Section names of the statement file are found without regard to the letter case of the
// user's character set, umlauts included, in a Latin-1 file under a Latin-1 locale and in
// a UTF-8 file under a UTF-8 locale; a UTF-8 byte-order mark at the start of the statement
// file or of the converted settings file is skipped.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "harness.h"

namespace {

struct Encoding {
  const char* name;
  const char* locale;
  // APFEL with an umlaut A in the letter cases: all capitals, all small, first capital,
  // first small.
  std::vector<std::string> forms;
};

const Encoding kLatin1{"Latin1", "de_DE", {"\xC4PFEL", "\xE4pfel", "\xC4pfel", "\xE4PFEL"}};
const Encoding kUtf8{"Utf8",
                     "de_DE.UTF-8",
                     {"\xC3\x84PFEL", "\xC3\xA4pfel", "\xC3\x84pfel", "\xC3\xA4PFEL"}};

struct NameCase {
  std::string name;
  std::string locale;
  std::string in_file;       // the section's name in the statement file
  std::string on_command;    // the section named on the command line
  // The value of the statement that runs, or empty when no section is found.
  std::string found;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

// Every form in the file against every form on the command line.
std::vector<NameCase> EveryCaseCombination(const Encoding& encoding) {
  std::vector<NameCase> cases;
  for (size_t f = 0; f < encoding.forms.size(); ++f) {
    for (size_t c = 0; c < encoding.forms.size(); ++c) {
      cases.push_back({std::string(encoding.name) + "File" + std::to_string(f) + "Command" +
                           std::to_string(c),
                       encoding.locale, encoding.forms[f], encoding.forms[c], "gefunden"});
    }
  }
  return cases;
}

std::vector<NameCase> AllCases() {
  std::vector<NameCase> cases = EveryCaseCombination(kLatin1);
  const std::vector<NameCase> utf8 = EveryCaseCombination(kUtf8);
  cases.insert(cases.end(), utf8.begin(), utf8.end());
  const std::vector<NameCase> others = {
      // An umlaut is not its base letter: the section of the plain letters is found.
      {"Latin1UmlautIsNoPlainLetter", "de_DE", "\xC4PFEL", "apfel", "falsch"},
      {"Utf8UmlautIsNoPlainLetter", "de_DE.UTF-8", "\xC3\x84PFEL", "apfel", "falsch"},
      // The C locale knows no letters beyond ASCII; the same bytes are still found.
      {"CLocaleUmlautsDiffer", "C", "\xC3\x84PFEL", "\xC3\xA4pfel", ""},
      {"CLocaleSameBytes", "C", "\xC3\x84pfel", "\xC3\x84PFEL", "gefunden"},
      {"Utf8NameInALatin1Locale", "de_DE", "\xC3\x84PFEL", "\xC3\xA4pfel", ""},
      {"AsciiNamesAsEver", "de_DE", "Id-Stamm", "ID-STAMM", "gefunden"},
  };
  cases.insert(cases.end(), others.begin(), others.end());
  return cases;
}

class SectionNameTest : public ::testing::TestWithParam<NameCase> {};

// A section of the plain letters stands first, so a wrong match would run its statement.
TEST_P(SectionNameTest, FoundByTheLocalesLetters) {
  const NameCase& c = GetParam();
  ToolTree tree;
  EngineDb db(tree, EngineDb::kSqlite);
  db.WriteStatements("[APFEL]\nSQL001=SELECT 'falsch'\n[" + c.in_file +
                     "]\nsql001=SELECT 'gefunden'\n");
  RunOptions options;
  options.env = {{"LC_ALL", c.locale}};
  RunResult r = tree.Run({c.on_command, "T1", "out.dta", "1"}, options);
  if (!c.found.empty()) {
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "1 Saetze kopiert in Datei out.dta \n");
    EXPECT_EQ(ReadFile(tree.work() / "out.dta"), "\"" + c.found + "\"\r\n");
  } else {
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.out.rfind("Keine SQL-Anweisung in Sektion '" + c.on_command + "' der Datei ", 0),
              0u)
        << r.out;
    EXPECT_FALSE(fs::exists(tree.work() / "out.dta"));
  }
  // The section is not found, and the reason says so.
  EXPECT_EQ(r.err, c.found.empty() ? "QUARNELSTROBEX.EXE: Anweisungsdatei " +
                                         (fs::canonical(tree.bin()) / "QUARNELSTROBEX.SQLITE.INI")
                                             .string() +
                                         ": keine Sektion [" + c.on_command + "]\n"
                                   : "");
}

INSTANTIATE_TEST_SUITE_P(StatementNamesE2e, SectionNameTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<NameCase>& info) {
                           return info.param.name;
                         });

const std::string kByteOrderMark = "\xEF\xBB\xBF";

// The login with a first line of 198 characters, which fills the first line's read limit
// together with its line feed.
std::string LoginWithAFullFirstLine() {
  std::string first = "K;ALLGEMEIN;";
  first.resize(198, '1');
  return first + "\n10;DB_SYSTEM;SQLITE\nK;ALLGEMEIN;2\n11;DATABASE;DB\nK;ALLGEMEIN;3\n"
                 "12;LOGIN;leser\nK;ALLGEMEIN;4\n13;PASS;geheim\n";
}

struct MarkCase {
  const char* name;
  bool in_converted;   // the converted settings file starts with a byte-order mark
  bool in_statements;  // the statement file does
};

void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }

class ByteOrderMarkTest : public ::testing::TestWithParam<MarkCase> {};

// The statement's section is the first of its file, its name in umlauts of another case.
TEST_P(ByteOrderMarkTest, AtTheStartOfAFileIsSkipped) {
  const MarkCase& c = GetParam();
  ToolTree tree;
  EngineDb db(tree, EngineDb::kSqlite);
  tree.WriteConverted((c.in_converted ? kByteOrderMark : "") + LoginWithAFullFirstLine());
  db.WriteStatements((c.in_statements ? kByteOrderMark : "") +
                     "[\xC3\x84PFEL]\nSQL001=SELECT 'gefunden'\n");
  RunOptions options;
  options.env = {{"LC_ALL", "de_DE.UTF-8"}};
  RunResult r = tree.Run({"\xC3\xA4pfel", "T1", "out.dta", "1"}, options);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, "1 Saetze kopiert in Datei out.dta \n");
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), "\"gefunden\"\r\n");
}

INSTANTIATE_TEST_SUITE_P(StatementNamesE2e, ByteOrderMarkTest,
                         ::testing::Values(MarkCase{"Neither", false, false},
                                           MarkCase{"ConvertedSettingsFile", true, false},
                                           MarkCase{"StatementFile", false, true},
                                           MarkCase{"Both", true, true}),
                         [](const ::testing::TestParamInfo<MarkCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
