// The seam between the line store and the download file writer: the totals that the store
// counts give the writer the exact length of the file it writes, which the in-place path
// reserves before it writes.

#include "lines/line_source.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "download/download_file_writer.h"
#include "download/record_format.h"
#include "lines/line_collator.h"
#include "lines/row_line_store.h"
#include "unit/unit_test_support.h"

namespace {

using unit::TempDir;
namespace fs = std::filesystem;

class NeverStop final : public WriteControl {
 public:
  bool StopRequested() const override { return false; }
  void Waiting() override {}
};

// The in-place path reserves RecordBytes before it writes: it must be the file's length.
TEST(RecordSizeTest, RecordBytesAreTheLengthOfTheWrittenFile) {
  struct Case {
    std::string line;
    uint64_t size;
  };
  const std::vector<Case> cases{{"", 2}, {"abc", 5}, {"a\nb", 6}, {"\n\n", 6}, {"a\r\nb", 7}};
  RowLineStore store;
  uint64_t total = 0;
  for (const Case& c : cases) {
    LineTotals one;
    one.Add(c.line);
    EXPECT_EQ(RecordBytes(one), c.size) << c.line;
    ASSERT_TRUE(store.Add(c.line).ok());
    total += c.size;
  }
  EXPECT_EQ(RecordBytes(store.Totals()), total);
  TempDir dir;
  NeverStop control;
  ASSERT_EQ(
      WriteDownloadFile((dir / "out.dta").string(), WriteMode::kReplace, store, control).outcome,
      WriteOutcome::kWritten);
  EXPECT_EQ(fs::file_size(dir / "out.dta"), total);
}

TEST(RecordSizeTest, StoreCountsRecordBytes) {
  TempDir spill;
  RowLineStore store;
  store.StartSorting(CollationSettings::FromProcessLocale(),
                     SortMemory{uint64_t{1} << 30, spill.path().string()});
  for (const char* line : {"", "a", "x\ny", "\r\n\n"}) ASSERT_TRUE(store.Add(line).ok());
  // Each line, one more byte per line feed inside it, CR LF after it.
  EXPECT_EQ(RecordBytes(store.Totals()), (0 + 2) + (1 + 2) + (4 + 2) + (5 + 2));
}

}  // namespace
