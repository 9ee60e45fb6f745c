// Files without a name: made in the directory, gone with their descriptor; a named file is
// tried only where the kernel or the file system offers no unnamed ones, and any other
// failure is the directory's.

#include "base/unnamed_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "unit/unit_test_support.h"

namespace {

using unit::TempDir;

TEST(UnnamedFile, LeavesNoNameInTheDirectory) {
  TempDir dir;
  UnnamedFile file;
  ASSERT_TRUE(CreateUnnamedFile(dir.path().string(), (dir / "named-XXXXXX").string(), file).ok());
  ASSERT_TRUE(file.fd.valid());
  EXPECT_EQ(file.name, "");
  EXPECT_EQ(write(file.fd.get(), "abc", 3), 3);
  struct stat st;
  ASSERT_EQ(fstat(file.fd.get(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(UnnamedFile, MissingDirectoryFailsAtTheOpen) {
  TempDir dir;
  const std::string missing = (dir / "fehlt").string();
  UnnamedFile file;
  const IoStatus status = CreateUnnamedFile(missing, missing + "/named-XXXXXX", file);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.path(), missing);
  EXPECT_TRUE(status.directory());
  EXPECT_STREQ(status.operation(), "open");
  EXPECT_EQ(status.error(), ENOENT);
  EXPECT_FALSE(file.fd.valid());
}

// Of the errors of open(O_TMPFILE) only those that say "no such files here" lead to a named
// file. EINVAL is among them: file systems that lack the operation answer with it, and a
// named file that then fails tells its own reason.
TEST(UnnamedFile, OnlyMissingSupportLeadsToANamedFile) {
  const struct {
    int error;
    bool unsupported;
  } cases[] = {{EOPNOTSUPP, true}, {EISDIR, true},  {EINVAL, true}, {ENOENT, false},
               {EACCES, false},    {ENOSPC, false}, {EROFS, false}, {ENOTDIR, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(UnnamedFilesUnsupported(c.error), c.unsupported) << std::strerror(c.error);
  }
}

}  // namespace
