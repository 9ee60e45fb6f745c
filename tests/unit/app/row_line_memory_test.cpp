// The store's share of the sort budget: the budget less the batches of rows on their way to
// the row line worker, never below the smallest budget.

#include <gtest/gtest.h>

#include <cstdint>

#include "app/row_line_steps.h"
#include "app/row_text_worker.h"
#include "app/sort_setting.h"

namespace {

TEST(RowLineMemoryTest, TheStoreGetsTheBudgetLessTheBatchesOfRows) {
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  const struct {
    uint64_t budget;
    uint64_t store;
  } cases[] = {
      {UINT64_MAX, UINT64_MAX - 3 * kMiB},
      {64 * kMiB, 61 * kMiB},
      {16 * kMiB, 13 * kMiB},
      {2 * kMiB, 2 * kMiB - 3 * (kMiB / 8)},
      {kMinSortMemory, kMinSortMemory},
      {kMinSortMemory + 1, kMinSortMemory},
  };
  for (const auto& c : cases) {
    SortMemory memory;
    memory.budget = c.budget;
    memory.spill_directory = "/var/tmp";
    const SortMemory lines = RowLineMemory(memory);
    EXPECT_EQ(lines.budget, c.store) << c.budget;
    EXPECT_EQ(lines.spill_directory, "/var/tmp");
  }
  EXPECT_EQ(RowTextWorker::BatchBytesFor(UINT64_MAX), RowTextWorker::kMaxBatchBytes);
  EXPECT_EQ(RowTextWorker::BatchBytesFor(kMinSortMemory), kMinSortMemory / 16);
}

}  // namespace
