// The hand-over of fetched rows to the row line worker: every row's line reaches the sink in
// the order of the rows, however the rows fall into batches; the sink's first failure, or an
// exception on the worker, comes back to the fetching thread at its next hand-over or at the
// drain; the fetching thread waits while every batch is taken; the destructor stops and
// joins a worker with batches still to form.

#include "app/row_text_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "lines/row_line_format.h"
#include "query/field_text.h"

namespace {

// A row of the test result: a text, a double and a value of any storage class with its class.
struct TestRow {
  std::string text;
  bool text_null;
  double number;
  std::string stored;
  std::string stored_class;
};

Cell TextCell(const std::string& text, bool null = false) {
  return null ? Cell{} : Cell{false, text.data(), text.size()};
}

class RowTextWorkerTest : public ::testing::Test {
 protected:
  RowTextWorkerTest() : texts_("%d.%m.%Y", "%H:%M:%S") {
    forms_.push_back({FieldKind::kText, SQL_C_CHAR, 256, false});
    forms_.push_back({FieldKind::kDouble, SQL_C_DOUBLE, sizeof(double), true});
    forms_.push_back({FieldKind::kAnyClass, SQL_C_CHAR, 256, false, true});
    for (int i = 0; i < 1000; ++i) {
      // Values of every length up to beyond a small batch, NULLs among them.
      rows_.push_back({std::string(static_cast<size_t>(i % 97), static_cast<char>('a' + i % 26)),
                       i % 7 == 0, i * 0.25, std::to_string(i),
                       i % 5 == 0 ? "text" : "integer"});
    }
  }

  // The row's line as the fetching thread would build it.
  std::string ExpectedLine(const TestRow& row) const {
    std::string line;
    std::string scratch;
    const Cell cells[] = {TextCell(row.text, row.text_null), NumberCell(row.number),
                          TextCell(row.stored)};
    const Cell classes[] = {{}, {}, TextCell(row.stored_class)};
    for (size_t i = 0; i < forms_.size(); ++i) {
      AddQuoted(line, FormFieldText(forms_[i], texts_, cells[i], classes[i], scratch));
    }
    FinishRowLine(line);
    return line;
  }

  static Cell NumberCell(const double& number) {
    return {false, reinterpret_cast<const char*>(&number), sizeof number};
  }

  // Hands `row` over: the cells are gone again when the call returns, as a rowset moves on.
  static IoStatus HandOver(RowTextWorker& worker, const TestRow& row) {
    TestRow copy = row;
    worker.AddCell(TextCell(copy.text, copy.text_null), {});
    worker.AddCell(NumberCell(copy.number), {});
    worker.AddCell(TextCell(copy.stored), TextCell(copy.stored_class));
    IoStatus ended = worker.EndRow();
    std::memset(copy.text.data(), '#', copy.text.size());
    return ended;
  }

  ValueText texts_;
  std::vector<ColumnForm> forms_;
  std::vector<TestRow> rows_;
};

TEST_F(RowTextWorkerTest, LinesKeepTheOrderOfTheRowsInBatchesOfEverySize) {
  for (size_t batch_bytes : {size_t{1}, size_t{100}, size_t{4096}, size_t{1} << 20}) {
    std::vector<std::string> lines;
    {
      RowTextWorker worker(forms_, texts_,
                           [&lines](std::string_view line) {
                             lines.emplace_back(line);
                             return IoStatus();
                           },
                           batch_bytes);
      for (const TestRow& row : rows_) ASSERT_TRUE(HandOver(worker, row).ok());
      ASSERT_TRUE(worker.Drain().ok());
      ASSERT_EQ(lines.size(), rows_.size()) << batch_bytes;
      // The worker takes rows again after a drain, as for the next statement run.
      for (const TestRow& row : rows_) ASSERT_TRUE(HandOver(worker, row).ok());
      ASSERT_TRUE(worker.Drain().ok());
    }
    ASSERT_EQ(lines.size(), 2 * rows_.size()) << batch_bytes;
    for (size_t i = 0; i < lines.size(); ++i) {
      ASSERT_EQ(lines[i], ExpectedLine(rows_[i % rows_.size()])) << batch_bytes << " " << i;
    }
  }
}

TEST_F(RowTextWorkerTest, AResultWithoutFieldsGivesEmptyLines) {
  std::vector<std::string> lines;
  {
    RowTextWorker worker({}, texts_,
                         [&lines](std::string_view line) {
                           lines.emplace_back(line);
                           return IoStatus();
                         },
                         64);
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(worker.EndRow().ok());
    ASSERT_TRUE(worker.Drain().ok());
  }
  EXPECT_EQ(lines, std::vector<std::string>(200));
}

TEST_F(RowTextWorkerTest, TheSinksFailureComesBackAtTheNextHandOverAndAtTheDrain) {
  const IoStatus full = IoStatus::PosixError("/tmp", "write", ENOSPC);
  // Small batches: the failure comes back at a later hand-over; one large batch: at the drain.
  for (size_t batch_bytes : {size_t{100}, size_t{1} << 20}) {
    size_t added = 0;
    RowTextWorker worker(forms_, texts_,
                         [&](std::string_view) {
                           if (added == 300) return full;
                           ++added;
                           return IoStatus();
                         },
                         batch_bytes);
    size_t failed_at = rows_.size();
    for (size_t i = 0; i < rows_.size(); ++i) {
      const IoStatus ended = HandOver(worker, rows_[i]);
      if (!ended.ok()) {
        EXPECT_EQ(ended.error(), ENOSPC);
        failed_at = i;
        break;
      }
    }
    if (batch_bytes == 100) {
      EXPECT_LT(failed_at, rows_.size());
      EXPECT_GE(failed_at, 300u);
    } else {
      EXPECT_EQ(failed_at, rows_.size());
    }
    const IoStatus drained = worker.Drain();
    EXPECT_EQ(drained.error(), ENOSPC) << batch_bytes;
    // The worker took no row after the failure.
    EXPECT_EQ(added, 300u);
  }
}

TEST_F(RowTextWorkerTest, AnExceptionOnTheWorkerIsRethrownOnTheFetchingThread) {
  for (size_t batch_bytes : {size_t{100}, size_t{1} << 20}) {
    size_t added = 0;
    RowTextWorker worker(forms_, texts_,
                         [&](std::string_view) {
                           if (added == 10) throw std::bad_alloc();
                           ++added;
                           return IoStatus();
                         },
                         batch_bytes);
    bool thrown = false;
    try {
      for (const TestRow& row : rows_) (void)HandOver(worker, row);
      (void)worker.Drain();
    } catch (const std::bad_alloc&) {
      thrown = true;
    }
    EXPECT_TRUE(thrown) << batch_bytes;
    EXPECT_THROW((void)worker.Drain(), std::bad_alloc);
    EXPECT_EQ(added, 10u);
  }
}

TEST_F(RowTextWorkerTest, TheFetchingThreadWaitsWhileEveryBatchIsTaken) {
  std::atomic<bool> open = false;
  std::atomic<size_t> handed = 0;
  std::vector<std::string> lines;
  {
    RowTextWorker worker(forms_, texts_,
                         [&](std::string_view line) {
                           while (!open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                           lines.emplace_back(line);
                           return IoStatus();
                         },
                         1);
    std::thread fetching([&] {
      for (const TestRow& row : rows_) {
        ASSERT_TRUE(HandOver(worker, row).ok());
        ++handed;
      }
    });
    // Every row is a batch of its own: with the sink stuck, the fetching thread gets no
    // further than the batches there are.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_LT(handed.load(), RowTextWorker::kBatches);
    open = true;
    fetching.join();
    ASSERT_TRUE(worker.Drain().ok());
  }
  ASSERT_EQ(lines.size(), rows_.size());
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], ExpectedLine(rows_[i]));
}

TEST_F(RowTextWorkerTest, TheDestructorStopsAndJoinsAWorkerWithBatchesToForm) {
  std::atomic<bool> entered = false;
  std::atomic<bool> open = false;
  std::atomic<bool> gone = false;
  std::atomic<size_t> added = 0;
  std::thread opener;
  {
    RowTextWorker worker(forms_, texts_,
                         [&](std::string_view) {
                           EXPECT_FALSE(gone);
                           entered = true;
                           while (!open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                           ++added;
                           return IoStatus();
                         },
                         1);
    // Two batches of a row each: the worker is stuck in the first one's line, the second
    // waits.
    for (size_t i = 0; i < 2; ++i) ASSERT_TRUE(HandOver(worker, rows_[i]).ok());
    while (!entered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The sink lets the line go once the destructor is under way.
    opener = std::thread([&open] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      open = true;
    });
  }
  gone = true;
  opener.join();
  // The worker stopped after the line it was adding.
  EXPECT_EQ(added.load(), 1u);
}

}  // namespace
