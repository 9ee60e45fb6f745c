// The regular-file test, by name (links followed) and by descriptor.

#include "base/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/unique_fd.h"
#include "unit/unit_test_support.h"

namespace {

using unit::TempDir;
namespace fs = std::filesystem;

TEST(RegularFile, OnlyRegularFilesAndLinksToThemCount) {
  TempDir dir;
  unit::WriteBytes(dir / "file", "x");
  fs::create_directory(dir / "directory");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink(dir / "file", dir / "link");
  fs::create_symlink(dir / "missing", dir / "dangling");
  const struct {
    const char* name;
    bool regular;
  } cases[] = {{"file", true},  {"link", true},     {"directory", false},
               {"fifo", false}, {"missing", false}, {"dangling", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsRegularFile((dir / c.name).string()), c.regular) << c.name;
  }
  for (const char* name : {"file", "directory"}) {
    const UniqueFd fd(open((dir / name).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd.valid()) << name;
    EXPECT_EQ(IsRegularFile(fd.get()), std::string(name) == "file") << name;
  }
  EXPECT_FALSE(IsRegularFile(-1));
}

}  // namespace
