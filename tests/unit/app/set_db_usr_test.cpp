// The login step takes database system, database, user and password from the converted
// settings file "../../Files/12345" (relative to the working directory) and writes them into
// the parameter list and the alias name of the closed connection.

#include "app/set_db_usr.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/help_texts.h"
#include "app/run_state.h"
#include "query/data_module.h"
#include "unit/capturing_console.h"
#include "unit/unit_test_support.h"

namespace {

using unit::ScopedCwd;
using unit::TempDir;
using unit::WriteBytes;

const std::vector<std::string> kFormParams = {
    "DATABASE NAME=",
    "USER NAME=",
    "ODBC DSN=VELMORANT",
    "OPEN MODE=READ/WRITE",
    "SCHEMA CACHE SIZE=8",
    "SQLQRYMODE=",
    "LANGDRIVER=",
    "SQLPASSTHRU MODE=SHARED AUTOCOMMIT",
    "SCHEMA CACHE TIME=-1",
    "MAX ROWS=-1",
    "BATCH COUNT=200",
    "ENABLE SCHEMA CACHE=FALSE",
    "SCHEMA CACHE DIR=",
    "ENABLE BCD=FALSE",
    "ROWSET SIZE=20",
    "BLOBS TO CACHE=64",
    "PASSWORD=",
};

// Records in the product's layout: every record has a section and a number other than 0,
// so that only the key decides.
std::string Records(const std::vector<std::pair<std::string, std::string>>& values) {
  std::string text;
  int number = 10;
  for (const auto& [key, value] : values) {
    text += "K;ALLGEMEIN;" + std::to_string(number) + "\n";
    text += std::to_string(number) + ";" + key + ";" + value + "\n";
    ++number;
  }
  return text;
}

class SetDbUsrTest : public testing::Test {
 protected:
  SetDbUsrTest() : cwd_(WorkDir(root_)) {
    state_.console = &console_;
    state_.dm1 = std::make_unique<Tdm1>();
  }

  // The working directory two levels below the directory that holds Files/.
  static unit::fs::path WorkDir(const unit::fs::path& root) {
    unit::fs::create_directories(root / "jobs/run");
    return root / "jobs/run";
  }

  // Readable by its owner alone, as the README has it.
  void WriteConverted(const std::string& content) {
    WriteBytes(root_ / "Files/12345", content);
    unit::fs::permissions(root_ / "Files/12345", unit::fs::perms(0600));
  }
  void WriteLogin(const std::string& sys, const std::string& nam, const std::string& usr,
                  const std::string& pwd) {
    WriteConverted(Records({{"DB_SYSTEM", sys}, {"DATABASE", nam}, {"LOGIN", usr}, {"PASS", pwd}}));
  }

  std::vector<std::string> Params() const {
    std::vector<std::string> params;
    const Database& db = state_.dm1->VELMORANT;
    for (int i = 0; i < db.ParamCount(); ++i) params.push_back(db.Param(i));
    return params;
  }

  // The form's list with the three login entries as given.
  static std::vector<std::string> FormWith(const std::string& usr, const std::string& nam,
                                           const std::string& pwd) {
    std::vector<std::string> params = kFormParams;
    params[1] = "USER NAME=" + usr;
    params[2] = "ODBC DSN=" + nam;
    params[16] = "PASSWORD=" + pwd;
    return params;
  }

  static std::string HelpBlock() {
    unit::CapturingConsole help;
    RunState other;
    other.console = &help;
    PrintBanner(other);
    help.Write("Fehler beim Ermitteln des DB-Usr/DB-Pwd\n");
    help.Write("Quelle: '..\\..\\FILES\\VELMORANT.INI'\n");
    help.Write("\n");
    PrintUsage(other);
    return help.Text();
  }

  TempDir root_dir_;
  const unit::fs::path root_ = root_dir_.path();
  ScopedCwd cwd_;
  unit::CapturingConsole console_;
  RunState state_;
};

TEST_F(SetDbUsrTest, RewritesExactlyTheThreeLoginEntriesAndSetsTheAlias) {
  WriteLogin("SYSA", "LAGER", "leser", "geheim");
  ASSERT_EQ(SetDbUsr(state_), 0);
  EXPECT_EQ(Params(), FormWith("leser", "LAGER", "geheim"));
  EXPECT_EQ(state_.dm1->VELMORANT.AliasName(), "LAGER");
  EXPECT_EQ(state_.DbSys, "SYSA");
  EXPECT_EQ(console_.Text(), "");
}

TEST_F(SetDbUsrTest, TraceShowsTheValuesAndMasksThePassword) {
  WriteLogin("SYSA", "LAGER", "leser", "geheim");
  state_.DebugTrace = true;
  ASSERT_EQ(SetDbUsr(state_), 0);
  EXPECT_EQ(console_.Text(),
            "Str SetDbUsr\n"
            "  DbSys = 'SYSA'\n"
            "  DbNam = 'LAGER'\n"
            "  DbUsr = 'leser'\n"
            "  DbPwd = '********'\n"
            "End SetDbUsr\n");
  EXPECT_EQ(console_.Text().find("geheim"), std::string::npos);
}

// A file that group or others may read or write gets a warning on standard error, and under
// /D in the trace, with its mode and the command that mends it; the login is taken as ever.
// Execute bits alone let nobody read the password.
TEST_F(SetDbUsrTest, FileThatOthersMayReadOrWriteIsWarnedOf) {
  const std::string path = (unit::fs::canonical(root_) / "Files/12345").string();
  const struct {
    unit::fs::perms mode;
    const char* shown;  // nullptr: no warning
  } cases[] = {
      {unit::fs::perms(0644), "0644"}, {unit::fs::perms(0640), "0640"},
      {unit::fs::perms(0604), "0604"}, {unit::fs::perms(0620), "0620"},
      {unit::fs::perms(0602), "0602"}, {unit::fs::perms(0400), nullptr},
      {unit::fs::perms(0600), nullptr}, {unit::fs::perms(0711), nullptr},
  };
  WriteLogin("SYSA", "LAGER", "leser", "geheim");
  for (const auto& c : cases) {
    for (const bool trace : {false, true}) {
      SCOPED_TRACE(std::string(c.shown != nullptr ? c.shown : "quiet") + (trace ? " /D" : ""));
      unit::fs::permissions(root_ / "Files/12345", c.mode);
      console_.Clear();
      state_.DebugTrace = trace;
      ASSERT_EQ(SetDbUsr(state_), 0);
      EXPECT_EQ(Params(), FormWith("leser", "LAGER", "geheim"));
      const std::string warning =
          c.shown == nullptr
              ? ""
              : "Konvertierte Ini-Datei " + path + " hat den Modus " + c.shown +
                    " (Gruppe oder andere duerfen lesen oder schreiben) und enthaelt das "
                    "Passwort: chmod 600 " + path;
      EXPECT_EQ(console_.Errors(),
                warning.empty() ? "" : "QUARNELSTROBEX.EXE: Warnung: " + warning + "\n");
      EXPECT_EQ(console_.Text().find("  Warnung: " + warning + "\n") != std::string::npos,
                trace && !warning.empty())
          << console_.Text();
    }
  }
}

TEST_F(SetDbUsrTest, EveryEntryWithAnExactPrefixIsRewrittenAndNoOther) {
  WriteLogin("SYSA", "LAGER", "leser", "geheim");
  Database& db = state_.dm1->VELMORANT;
  db.SetParam(0, "user name=klein");
  db.SetParam(1, "USER NAME=old");
  db.SetParam(3, "ODBC DSN=second");
  db.SetParam(5, "PASSWORD");
  db.SetParam(6, "PASSWORD=old;x");
  db.SetParam(7, "USER NAME");
  ASSERT_EQ(SetDbUsr(state_), 0);
  std::vector<std::string> expected = FormWith("leser", "LAGER", "geheim");
  expected[0] = "user name=klein";
  expected[3] = "ODBC DSN=LAGER";
  expected[5] = "PASSWORD";
  expected[6] = "PASSWORD=geheim";
  expected[7] = "USER NAME";
  EXPECT_EQ(Params(), expected);
}

TEST_F(SetDbUsrTest, BlanksAroundValuesAreKept) {
  WriteLogin(" SYSA ", " LAGER ", " leser ", " geheim ");
  state_.DebugTrace = true;
  ASSERT_EQ(SetDbUsr(state_), 0);
  EXPECT_EQ(Params(), FormWith(" leser ", " LAGER ", " geheim "));
  EXPECT_EQ(state_.dm1->VELMORANT.AliasName(), " LAGER ");
  EXPECT_EQ(state_.DbSys, " SYSA ");
  EXPECT_NE(console_.Text().find("  DbUsr = ' leser '\n"), std::string::npos);
  EXPECT_NE(console_.Text().find("  DbPwd = '********'\n"), std::string::npos);
}

TEST_F(SetDbUsrTest, EmptyPasswordFieldGivesALineFeedAsPassword) {
  WriteLogin("SYSA", "LAGER", "leser", "");
  state_.DebugTrace = true;
  ASSERT_EQ(SetDbUsr(state_), 0);
  EXPECT_EQ(Params(), FormWith("leser", "LAGER", "\n"));
  EXPECT_EQ(Params()[16], "PASSWORD=\n");
  EXPECT_NE(console_.Text().find("  DbPwd = '********'\n"), std::string::npos);
}

TEST_F(SetDbUsrTest, MissingFileGives99WithTheSingleMessage) {
  for (bool trace : {false, true}) {
    console_.Clear();
    state_.DebugTrace = trace;
    EXPECT_EQ(SetDbUsr(state_), 99);
    EXPECT_EQ(console_.Text(),
              std::string(trace ? "Str SetDbUsr\n" : "") + "Konvertierte Ini-Datei nicht gefunden");
    EXPECT_EQ(Params(), kFormParams);
    EXPECT_EQ(state_.dm1->VELMORANT.AliasName(), "");
  }
}

TEST_F(SetDbUsrTest, DirectoryInPlaceOfTheFileGives99) {
  unit::fs::create_directories(root_ / "Files/12345");
  EXPECT_EQ(SetDbUsr(state_), 99);
  EXPECT_EQ(console_.Text(), "Konvertierte Ini-Datei nicht gefunden");
  EXPECT_EQ(Params(), kFormParams);
}

TEST_F(SetDbUsrTest, AnyMissingValueGives5AndLeavesTheConnection) {
  const std::vector<std::string> keys = {"DB_SYSTEM", "DATABASE", "LOGIN", "PASS"};
  const std::map<std::string, std::string> values = {
      {"DB_SYSTEM", "SYSA"}, {"DATABASE", "LAGER"}, {"LOGIN", "leser"}, {"PASS", "geheim"}};
  for (const std::string& missing : keys) {
    std::vector<std::pair<std::string, std::string>> present;
    for (const std::string& key : keys) {
      if (key != missing) present.emplace_back(key, values.at(key));
    }
    WriteConverted(Records(present));
    console_.Clear();
    state_.failure_reason.clear();
    EXPECT_EQ(SetDbUsr(state_), 5) << missing;
    EXPECT_EQ(console_.Text(), HelpBlock()) << missing;
    // The reason names the key, never a value.
    EXPECT_EQ(state_.failure_reason, "Konvertierte Ini-Datei " +
                                        unit::fs::canonical(root_ / "Files/12345").string() +
                                        ": kein Wert fuer " + missing)
        << missing;
    EXPECT_EQ(Params(), kFormParams) << missing;
    EXPECT_EQ(state_.dm1->VELMORANT.AliasName(), "") << missing;
  }
}

TEST_F(SetDbUsrTest, EmptyFileGives5AfterTheTraceLinesWithoutClosingLine) {
  WriteConverted("");
  state_.DebugTrace = true;
  EXPECT_EQ(SetDbUsr(state_), 5);
  EXPECT_EQ(console_.Text(),
            "Str SetDbUsr\n"
            "  DbSys = ''\n"
            "  DbNam = ''\n"
            "  DbUsr = ''\n"
            "  DbPwd = '********'\n"
            "  Grund: Konvertierte Ini-Datei " +
                unit::fs::canonical(root_ / "Files/12345").string() +
                ": kein Wert fuer DB_SYSTEM, DATABASE, LOGIN, PASS\n" + HelpBlock());
  EXPECT_EQ(Params(), kFormParams);
}

// A converted settings file that is no regular file is one not found, and the reason says
// what it is instead; one that cannot be read shows the message of a missing value, and
// the reason names the failed call.
TEST_F(SetDbUsrTest, FileThatIsNoneOrCannotBeReadSaysWhy) {
  unit::fs::create_directories(root_ / "Files/12345");
  EXPECT_EQ(SetDbUsr(state_), 99);
  EXPECT_EQ(console_.Text(), "Konvertierte Ini-Datei nicht gefunden");
  const std::string path = unit::fs::canonical(root_ / "Files/12345").string();
  EXPECT_EQ(state_.failure_reason,
            "Konvertierte Ini-Datei " + path +
                ": keine regulaere Datei; QUARNELSTROBEX.EXE --help zeigt die Verwendung und wo "
                "gesucht wird");
  EXPECT_EQ(console_.Errors(), "");  // written once, at the end of the run
}

}  // namespace
