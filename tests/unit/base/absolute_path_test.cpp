// Paths made absolute against the working directory: leading "./" and "../" are taken off
// against its physical path; a ".." after a symbolic link stays, since the kernel does not
// take it as the link's lexical parent.

#include "base/absolute_path.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "unit/unit_test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(AbsolutePath, RelativeNamesAreTakenFromTheWorkingDirectory) {
  unit::TempDir dir;
  const fs::path real = fs::canonical(dir.path());
  fs::create_directories(real / "jobs/run");
  fs::create_directory_symlink(real / "jobs/run", real / "link");
  unit::ScopedCwd cwd(real / "link");  // getcwd names the physical directory
  const std::string run = (real / "jobs/run").string();
  const struct {
    const char* given;
    std::string absolute;
  } cases[] = {
      {"out.dta", run + "/out.dta"},
      {"./out.dta", run + "/out.dta"},
      {".//out.dta", run + "/out.dta"},
      {".", run},
      {"..", (real / "jobs").string()},
      {"../../Files/12345", (real / "Files/12345").string()},
      {"sub/../out.dta", run + "/sub/../out.dta"},
      {"/etc/odbc.ini", "/etc/odbc.ini"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AbsolutePath(c.given), c.absolute) << c.given;
}

TEST(AbsolutePath, ParentsEndAtTheRoot) {
  unit::ScopedCwd cwd("/");
  EXPECT_EQ(AbsolutePath("../../x"), "/x");
  EXPECT_EQ(AbsolutePath("x"), "/x");
  EXPECT_EQ(AbsolutePath(".."), "/");
}

}  // namespace
