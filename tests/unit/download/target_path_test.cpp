// The walk of the download file's name: where each kind of name leads, what a directory part
// that cannot be walked is reported as, and the refusals of the rules of a shared directory,
// each with a refusal of its own, which the reason line can tell apart.

#include "download/target_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <string_view>

#include "download/download_file_writer.h"
#include "directory_names.h"
#include "unit/unit_test_support.h"

namespace {

using unit::TempDir;
using unit::WriteBytes;
namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// Whether the directory of `place` is `directory`.
bool IsIn(const TargetPlace& place, const fs::path& directory) {
  struct stat walked;
  struct stat named;
  return fstat(place.directory.get(), &walked) == 0 && stat(directory.c_str(), &named) == 0 &&
         walked.st_dev == named.st_dev && walked.st_ino == named.st_ino;
}

TEST(TargetPath, LinksOnTheWayAreFollowedAsTheKernelFollowsThem) {
  TempDir dir;
  fs::create_directories(dir / "a" / "d" / "e");
  fs::create_directory_symlink("d/e", dir / "a" / "link");
  fs::create_directory_symlink(dir / "a" / "d", dir / "abs");  // absolute
  fs::create_symlink("d/ziel.dta", dir / "a" / "name.dta");
  const struct {
    std::string name;
    fs::path directory;
    std::string base;
    std::string path;  // the name with the links of its last component followed
  } cases[] = {
      {(dir / "a/link/x.dta").string(), dir / "a/d/e", "x.dta", (dir / "a/link/x.dta").string()},
      // ".." after a link is the parent of the directory it led to.
      {(dir / "a/link/../x.dta").string(), dir / "a/d", "x.dta",
       (dir / "a/link/../x.dta").string()},
      {(dir / "abs/e/x.dta").string(), dir / "a/d/e", "x.dta", (dir / "abs/e/x.dta").string()},
      {(dir / "a/name.dta").string(), dir / "a/d", "ziel.dta", (dir / "a/d/ziel.dta").string()},
      {(dir / "a//d/./x.dta").string(), dir / "a/d", "x.dta", (dir / "a//d/./x.dta").string()},
      {(dir / "a/d/").string(), dir / "a/d", "", (dir / "a/d/").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TargetPlace place;
    ASSERT_TRUE(ResolveTarget(c.name, place).ok());
    EXPECT_TRUE(IsIn(place, c.directory));
    EXPECT_EQ(place.base, c.base);
    EXPECT_EQ(place.path, c.path);
  }
}

TEST(TargetPath, RelativeNameStartsInTheWorkingDirectory) {
  TempDir dir;
  fs::create_directories(dir / "d");
  fs::create_directory_symlink("d", dir / "link");
  unit::ScopedCwd cwd(dir.path());
  TargetPlace place;
  ASSERT_TRUE(ResolveTarget("link/x.dta", place).ok());
  EXPECT_TRUE(IsIn(place, dir / "d"));
  EXPECT_EQ(place.base, "x.dta");
  ASSERT_TRUE(ResolveTarget("x.dta", place).ok());
  EXPECT_TRUE(IsIn(place, dir.path()));
}

TEST(TargetPath, DirectoryPartThatCannotBeWalkedNamesTheDirectory) {
  TempDir dir;
  WriteBytes(dir / "datei", "x");
  fs::create_symlink("kreis", dir / "kreis");
  const struct {
    fs::path name;
    int error;
  } cases[] = {
      {dir / "fehlt" / "weiter" / "x.dta", ENOENT},
      {dir / "datei" / "x.dta", ENOTDIR},
      {dir / "kreis" / "x.dta", ELOOP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TargetPlace place;
    const IoStatus status = ResolveTarget(c.name.string(), place);
    EXPECT_EQ(status.error(), c.error);
    EXPECT_STREQ(status.operation(), "open");
    EXPECT_EQ(status.path(), c.name.parent_path().string());
    EXPECT_TRUE(status.directory());
    EXPECT_EQ(status.refusal(), IoRefusal::kNone);
  }
}

// A write that refuses nothing but asks for nothing either.
class Control final : public WriteControl {
 public:
  bool StopRequested() const override { return false; }
  void Waiting() override {}
};

class Lines final : public LineSource {
 public:
  IoStatus ForEachLine(const std::function<bool(std::string_view line)>& sink) override {
    sink("\"a\"");
    return IoStatus();
  }
  LineTotals Totals() const override {
    LineTotals totals;
    totals.Add("\"a\"");
    return totals;
  }
};

// In a shared directory each rule refuses with its own refusal (EACCES to code that tells
// failures by their numbers), naming the link or the file that it refused, in both modes.
TEST(TargetPath, EachRuleOfASharedDirectoryRefusesWithAStatusOfItsOwn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make another user's links and files";
  TempDir dir;
  const fs::path shared = dir / "shr";
  fs::create_directory(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  fs::create_directory(dir / "privat");
  fs::create_directory_symlink(dir / "privat", shared / "weg");
  fs::create_symlink(dir / "privat" / "x.dta", shared / "link.dta");
  ASSERT_EQ(lchown((shared / "weg").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(lchown((shared / "link.dta").c_str(), kNobody, kNobody), 0);
  WriteBytes(shared / "fremd.dta", "alt");
  ASSERT_EQ(chown((shared / "fremd.dta").c_str(), kNobody, kNobody), 0);
  WriteBytes(dir / "eigen", "alt");
  fs::create_hard_link(dir / "eigen", shared / "zweit.dta");
  // Another user's directory, which holds a link of theirs to the private directory.
  fs::create_directory(shared / "fremd");
  fs::create_symlink(dir / "privat" / "x.dta", shared / "fremd" / "x.dta");
  ASSERT_EQ(lchown((shared / "fremd" / "x.dta").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chown((shared / "fremd").c_str(), kNobody, kNobody), 0);
  const struct {
    fs::path name;
    fs::path refused;
    IoRefusal rule;
  } cases[] = {
      {shared / "weg" / "x.dta", shared / "weg", IoRefusal::kOtherUsersLink},
      {shared / "link.dta", shared / "link.dta", IoRefusal::kOtherUsersLink},
      {shared / "fremd.dta", shared / "fremd.dta", IoRefusal::kOtherUsersEntry},
      {shared / "zweit.dta", shared / "zweit.dta", IoRefusal::kOtherNames},
      {shared / "fremd" / "x.dta", shared / "fremd", IoRefusal::kOtherUsersDirectory},
      {shared / "fremd" / "neu.dta", shared / "fremd", IoRefusal::kOtherUsersDirectory},
      {shared / "fremd" / ".." / "fremd" / "x.dta", shared / "fremd",
       IoRefusal::kOtherUsersDirectory},
  };
  for (const auto& c : cases) {
    for (const WriteMode mode : {WriteMode::kAppend, WriteMode::kReplace}) {
      SCOPED_TRACE(c.name.string() + (mode == WriteMode::kAppend ? " append" : " replace"));
      Lines lines;
      Control control;
      const WriteResult result = WriteDownloadFile(c.name.string(), mode, lines, control);
      EXPECT_EQ(result.outcome, WriteOutcome::kFailed);
      EXPECT_EQ(result.failure.refusal(), c.rule);
      EXPECT_STREQ(result.failure.operation(), "open");
      EXPECT_EQ(result.failure.error(), EACCES);
      EXPECT_FALSE(result.failure.directory());
      EXPECT_EQ(result.failure.path(), c.refused.string());
    }
  }
  EXPECT_TRUE(fs::is_empty(dir / "privat"));
  EXPECT_EQ(Names(shared / "fremd"), std::vector<std::string>{"x.dta"});
  EXPECT_EQ(fs::file_size(dir / "eigen"), 3u);
}

}  // namespace
