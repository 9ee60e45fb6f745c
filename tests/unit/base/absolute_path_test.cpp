// Paths made absolute against the working directory: leading "./" and "../" are taken off
// against its physical path; a ".." after a symbolic link stays, since the kernel does not
// take it as the link's lexical parent.

#include "base/absolute_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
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

// A working directory deeper than PATH_MAX, reached one directory at a time: the whole
// absolute path still, not the relative name.
TEST(AbsolutePath, WorkingDirectoryLongerThanPathMax) {
  unit::TempDir dir;
  const fs::path real = fs::canonical(dir.path());
  unit::ScopedCwd cwd(real);
  const std::string part(250, 'd');
  std::string deep = real.string();
  for (int depth = 0; depth < 20; ++depth) {
    ASSERT_EQ(mkdir(part.c_str(), 0700), 0);
    ASSERT_EQ(chdir(part.c_str()), 0);
    deep += "/" + part;
  }
  ASSERT_GT(deep.size(), static_cast<size_t>(PATH_MAX));
  EXPECT_EQ(AbsolutePath("out.dta"), deep + "/out.dta");
  EXPECT_EQ(AbsolutePath("../../Files/12345"),
            deep.substr(0, deep.size() - 2 * (part.size() + 1)) + "/Files/12345");
  // Taken down one directory at a time too: a removal by the whole name could not reach it.
  for (int depth = 0; depth < 20; ++depth) {
    ASSERT_EQ(chdir(".."), 0);
    ASSERT_EQ(rmdir(part.c_str()), 0);
  }
}

}  // namespace
