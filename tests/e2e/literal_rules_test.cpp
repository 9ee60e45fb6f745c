// Terminal names and list values stay inside their literals on SQLite and PostgreSQL,
// whatever the connection's string rules: standard_conforming_strings on or off, UTF-8 or
// a client encoding with characters whose second byte is a backslash (SJIS). The tool
// asks the server for both when a value holds a backslash or a byte of 0x80 or above.

#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>

#include "harness.h"
#include "literal_probes.h"

namespace {

class SqliteProbeDatabase : public ProbeDatabase {
 public:
  explicit SqliteProbeDatabase(ToolTree& tree) : db_(tree, EngineDb::kSqlite) {}
  const std::string& db_system() const override { return db_.db_system(); }
  void Exec(const std::string& sql) const override { db_.Exec(sql); }
  std::string Query(const std::string& sql) const override { return db_.Query(sql); }
  std::string TextOf(const std::string& bytes) const override {
    return "CAST(X'" + Hex(bytes) + "' AS TEXT)";
  }
  std::string BytesOf(const std::string& bytes) const override { return "X'" + Hex(bytes) + "'"; }
  const char* TextType() const override { return "TEXT"; }
  const char* BytesType() const override { return "BLOB"; }

 private:
  EngineDb db_;
};

// A schema of its own on the shared server, with the setting's statements run at every
// connect (ConnSettings) after its search path: no other test sees the setting.
class PgProbeDatabase : public ProbeDatabase {
 public:
  PgProbeDatabase(ToolTree& tree, const PgServer& server, const LiteralSetting& setting)
      : server_(server), encoding_(setting.set_name) {
    static int instances = 0;
    schema_ = "lit_" + std::to_string(getpid()) + "_" + std::to_string(++instances);
    if (server_.Exec("CREATE SCHEMA " + schema_ + ";") != 0) {
      throw std::runtime_error("cannot create schema " + schema_);
    }
    std::string settings = "ConnSettings=SET search_path TO " + schema_;
    for (const std::string& statement : setting.dsn_extra) settings += "; " + statement;
    server_.AddDataSource(tree, "DB", {settings});
    tree.WriteLogin(db_system_, "DB", server_.user, server_.password);
  }
  ~PgProbeDatabase() override {
    server_.Exec("SET client_min_messages TO warning; DROP SCHEMA " + schema_ + " CASCADE;");
  }

  const std::string& db_system() const override { return db_system_; }
  void Exec(const std::string& sql) const override {
    if (server_.Exec("SET search_path TO " + schema_ + ";\n" + sql) != 0) {
      throw std::runtime_error("psql failed on: " + sql.substr(0, 200));
    }
  }
  std::string Query(const std::string& sql) const override {
    return server_.Query("SET search_path TO " + schema_ + ";\n" + sql);
  }
  std::string TextOf(const std::string& bytes) const override {
    return "convert_from(decode('" + Hex(bytes) + "', 'hex'), '" + encoding_ + "')";
  }
  std::string BytesOf(const std::string& bytes) const override {
    return "decode('" + Hex(bytes) + "', 'hex')";
  }
  const char* TextType() const override { return "text"; }
  const char* BytesType() const override { return "bytea"; }

 private:
  PgServer server_;
  std::string encoding_;
  std::string db_system_ = "PGSQL";
  std::string schema_;
};

const std::string kUmlaut = "\xC3\x84";
// 0x95 0x5C is one SJIS character; 0x95 before a quote or at the end is none.
const std::string kSjisCharacter = "\x95\x5C";
const std::string kSjisLead = "\x95";

const LiteralSetting kPgSettings[] = {
    {"StandardStrings", {}, "UTF8", kUmlaut, "", false},
    {"EscapeStrings", {"SET standard_conforming_strings TO off"}, "UTF8", kUmlaut, "", true},
    {"StandardStringsSjis",
     {"SET client_encoding TO SJIS"},
     "SJIS",
     kSjisCharacter,
     kSjisLead,
     false},
    {"EscapeStringsSjis",
     {"SET standard_conforming_strings TO off", "SET client_encoding TO SJIS"},
     "SJIS",
     kSjisCharacter,
     kSjisLead,
     true},
};

class PgLiteralTest : public ::testing::TestWithParam<LiteralSetting> {
 protected:
  void SetUp() override {
    server_ = FindPgServer();
    if (!server_) GTEST_SKIP() << "the PostgreSQL server of the test run is not there";
  }
  std::optional<PgServer> server_;
};

// The tests below rely on the data source giving the tool's session these settings.
TEST_P(PgLiteralTest, DataSourceSetsTheStringRules) {
  const LiteralSetting& setting = GetParam();
  ToolTree tree;
  PgProbeDatabase db(tree, *server_, setting);
  tree.WriteStatements("PGSQL",
                       "[REGELN]\nSQL001=SELECT current_setting('standard_conforming_strings'),"
                       " current_setting('client_encoding')\n");
  RunResult r = tree.Run({"REGELN", "T1", "out.dta", "1"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(
      ReadFile(tree.work() / "out.dta"),
      std::string("\"") + (setting.escapes ? "off" : "on") + "\",\"" + setting.set_name + "\"\r\n");
}

TEST_P(PgLiteralTest, TerminalNameStaysInsideItsLiteral) {
  ToolTree tree;
  PgProbeDatabase db(tree, *server_, GetParam());
  CheckTerminalNameProbes(tree, db, GetParam());
}

TEST_P(PgLiteralTest, ListValueStaysInsideItsLiteral) {
  ToolTree tree;
  PgProbeDatabase db(tree, *server_, GetParam());
  CheckListValueProbes(tree, db, GetParam());
}

INSTANTIATE_TEST_SUITE_P(LiteralE2e, PgLiteralTest, ::testing::ValuesIn(kPgSettings),
                         [](const auto& info) { return std::string(info.param.name); });

const LiteralSetting kSqliteSetting{"Sqlite", {}, "UTF-8", kUmlaut, "", false};

TEST(SqliteLiteralTest, TerminalNameStaysInsideItsLiteral) {
  ToolTree tree;
  SqliteProbeDatabase db(tree);
  CheckTerminalNameProbes(tree, db, kSqliteSetting);
}

TEST(SqliteLiteralTest, ListValueStaysInsideItsLiteral) {
  ToolTree tree;
  SqliteProbeDatabase db(tree);
  CheckListValueProbes(tree, db, kSqliteSetting);
}

}  // namespace
