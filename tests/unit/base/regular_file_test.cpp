// The regular-file test, by name (links followed, with the reason when it is none) and by
// descriptor.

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
  // Why a name is no regular file: its stat failed, or it names something else.
  const struct {
    const char* name;
    int error;
    IoRefusal refusal;
  } cases[] = {{"file", 0, IoRefusal::kNone},
               {"link", 0, IoRefusal::kNone},
               {"directory", EACCES, IoRefusal::kNotRegularFile},
               {"fifo", EACCES, IoRefusal::kNotRegularFile},
               {"missing", ENOENT, IoRefusal::kNone},
               {"dangling", ENOENT, IoRefusal::kNone}};
  for (const auto& c : cases) {
    const std::string path = (dir / c.name).string();
    const IoStatus status = RegularFileStatus(path);
    EXPECT_EQ(status.error(), c.error) << c.name;
    EXPECT_EQ(status.refusal(), c.refusal) << c.name;
    if (!status.ok()) {
      EXPECT_EQ(status.path(), path) << c.name;
      EXPECT_STREQ(status.operation(), "stat") << c.name;
    }
  }
  for (const char* name : {"file", "directory"}) {
    const UniqueFd fd(open((dir / name).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd.valid()) << name;
    EXPECT_EQ(IsRegularFile(fd.get()), std::string(name) == "file") << name;
  }
  EXPECT_FALSE(IsRegularFile(-1));
}

}  // namespace
