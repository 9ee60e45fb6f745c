// A locale that the environment names but that cannot be loaded ends the run with code 10
// and a message that names it, before the converted settings file is read and before the
// database or the download file is touched; the C library would fall back to the C locale.

#include <gtest/gtest.h>
#include <locale.h>

#include <chrono>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "harness.h"

namespace {

const std::string kMissing = "qq_ZZ.UTF-8";

bool Installed(const std::string& name) {
  locale_t locale = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return false;
  freelocale(locale);
  return true;
}

struct MissingLocaleCase {
  const char* name;
  const char* variable;  // the one that names the missing locale
  std::map<std::string, std::string> env;
  std::vector<std::string> unset_env;
  std::vector<std::string> args = {"EXPORT", "T1", "out.dta", "1"};
};

void PrintTo(const MissingLocaleCase& c, std::ostream* os) { *os << c.name; }

class LocaleRefusalTest : public ::testing::TestWithParam<MissingLocaleCase> {
 protected:
  void SetUp() override { ASSERT_FALSE(Installed(kMissing)) << kMissing << " exists here"; }

  RunResult Run(const ToolTree& tree) const {
    RunOptions options;
    options.env = GetParam().env;
    options.unset_env = GetParam().unset_env;
    return tree.Run(GetParam().args, options);
  }
};

const std::string kRefusal = "Gebietsschema nicht verfuegbar: " + kMissing + "\n";

std::string Reason(const char* variable) {
  return "Gebietsschema " + kMissing + " aus " + variable +
         " ist nicht installiert (locale -a nennt die installierten)";
}

// Without a converted settings file the answer is still 10, not 99: it is not looked at.
// The reason names the variable that named the locale; under /D the trace shows it.
TEST_P(LocaleRefusalTest, RefusedBeforeTheConvertedSettingsFile) {
  ToolTree tree;
  RunResult r = Run(tree);
  const bool traced = GetParam().args.size() > 4;
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(r.out, (traced ? "  Grund: " + Reason(GetParam().variable) + "\n" : "") + kRefusal);
  EXPECT_EQ(r.err, "QUARNELSTROBEX.EXE: " + Reason(GetParam().variable) + "\n");
  EXPECT_FALSE(fs::exists(tree.work() / "out.dta"));
}

// With everything in place for a run, the download file is neither created nor touched.
TEST_P(LocaleRefusalTest, DownloadFileNotTouched) {
  ToolTree tree;
  EngineDb db(tree, EngineDb::kSqlite);
  db.Exec("CREATE TABLE t (a TEXT); INSERT INTO t VALUES ('neu');");
  db.WriteStatements("[EXPORT]\nSQL001=SELECT a FROM t\n");

  const std::string out =
      (GetParam().args.size() > 4 ? "  Grund: " + Reason(GetParam().variable) + "\n" : "") +
      kRefusal;
  RunResult r = Run(tree);
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(r.out, out);
  EXPECT_FALSE(fs::exists(tree.work() / "out.dta"));

  const fs::path target = tree.work() / "out.dta";
  WriteFile(target, "\"alt\"\r\n");
  fs::last_write_time(target, fs::file_time_type::clock::now() - std::chrono::hours(1));
  const fs::file_time_type before = fs::last_write_time(target);
  r = Run(tree);
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(r.out, out);
  EXPECT_EQ(ReadFile(target), "\"alt\"\r\n");
  EXPECT_EQ(fs::last_write_time(target), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(tree.work()), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    LocaleRefusalE2e, LocaleRefusalTest,
    ::testing::Values(
        MissingLocaleCase{"Lang", "LANG", {{"LANG", kMissing}}, {"LC_ALL"}},
        MissingLocaleCase{"LcAll", "LC_ALL", {{"LC_ALL", kMissing}, {"LANG", "de_DE.UTF-8"}}, {}},
        MissingLocaleCase{"OneCategory", "LC_TIME",
                          {{"LANG", "de_DE.UTF-8"}, {"LC_TIME", kMissing}}, {"LC_ALL"}},
        // An empty LC_ALL counts as unset, as the C library treats it.
        MissingLocaleCase{"OneCategoryUnderEmptyLcAll", "LC_COLLATE",
                          {{"LC_ALL", ""}, {"LANG", "C"}, {"LC_COLLATE", kMissing}},
                          {}},
        // The refusal comes before the first trace line of a step and before the argument
        // check; only its reason is traced.
        MissingLocaleCase{"Traced", "LC_ALL", {{"LC_ALL", kMissing}}, {},
                          {"EXPORT", "T1", "out.dta", "1", "/D"}},
        MissingLocaleCase{"NoArguments", "LC_ALL", {{"LC_ALL", kMissing}}, {}, {}}),
    [](const ::testing::TestParamInfo<MissingLocaleCase>& info) { return info.param.name; });

// A missing locale that LC_ALL overrides, or one named by an empty variable, is no refusal.
TEST(LocaleRefusalE2eTest, OverriddenOrEmptyNamesRunAsUsual) {
  ASSERT_FALSE(Installed(kMissing)) << kMissing << " exists here";
  const std::vector<std::map<std::string, std::string>> environments = {
      {{"LC_ALL", "de_DE.UTF-8"}, {"LANG", kMissing}, {"LC_NUMERIC", kMissing}},
      {{"LC_ALL", ""}, {"LANG", "de_DE.UTF-8"}, {"LC_TIME", ""}},
  };
  for (const auto& env : environments) {
    ToolTree tree;
    EngineDb db(tree, EngineDb::kSqlite);
    db.Exec(
        "CREATE TABLE t (a NUMERIC(6,2), d DATE);"
        "INSERT INTO t VALUES (2.5, '2038-01-19');");
    db.WriteStatements("[EXPORT]\nSQL001=SELECT a, d FROM t\n");
    RunOptions options;
    options.env = env;
    RunResult r = tree.Run({"EXPORT", "T1", "out.dta", "1"}, options);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "1 Saetze kopiert in Datei out.dta \n");
    EXPECT_EQ(ReadFile(tree.work() / "out.dta"), "\"2,5\",\"19.01.2038\"\r\n");
  }
}

}  // namespace
