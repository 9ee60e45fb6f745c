// Run files: every record comes back with its key, through buffers smaller and larger than
// a record, and the file has no name; a missing directory is a spill failure.

#include "lines/run_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "unit/unit_test_support.h"

namespace {

using unit::TempDir;

TEST(RunFileTest, GivesBackEveryRecordWithItsKey) {
  TempDir dir;
  const std::vector<std::string> lines = {"",
                                          "a",
                                          std::string(127, 'x'),
                                          std::string(128, 'y'),
                                          std::string(100000, 'z'),
                                          std::string("\0\n\r", 3)};
  // Buffers smaller than a record, and larger than all.
  for (size_t buffer : {size_t{16}, size_t{1} << 20}) {
    SCOPED_TRACE(buffer);
    std::unique_ptr<RunFile> file;
    ASSERT_TRUE(RunFile::Create(dir.path().string(), buffer, file).ok());
    for (size_t i = 0; i < lines.size(); ++i) {
      ASSERT_TRUE(file->Append(i * 0x0101010101010101u, lines[i]).ok());
    }
    ASSERT_TRUE(file->Flush().ok());
    for (int pass = 0; pass < 2; ++pass) {
      RunFileReader reader(*file, buffer);
      for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_TRUE(reader.Next());
        EXPECT_EQ(reader.key, i * 0x0101010101010101u);
        EXPECT_EQ(reader.line, lines[i]);
      }
      EXPECT_FALSE(reader.Next());
      EXPECT_TRUE(reader.status().ok());
    }
  }
  // The file has no name: the directory stays empty.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(RunFileTest, MissingDirectoryIsASpillFailure) {
  TempDir dir;
  const std::string missing = (dir / "fehlt").string();
  std::unique_ptr<RunFile> file;
  const IoStatus created = RunFile::Create(missing, 4096, file);
  ASSERT_FALSE(created.ok()) << "a run file in a missing directory";
  EXPECT_EQ(created.path(), missing);
  EXPECT_EQ(created.error(), ENOENT);
  EXPECT_EQ(file, nullptr);
}

}  // namespace
