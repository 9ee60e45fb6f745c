#pragma once
// The thread that turns fetched rows into row lines. The fetching thread copies the cells
// of every row into a batch and hands full batches over; the worker forms each value's text
// (field_text.h), builds the row line and gives it to the line sink, row after row in the
// order of the fetch. So the fetching thread does little but wait for the driver.
//
// At most kBatches batches exist: one that fills and the rest handed over; the fetching
// thread waits for a free one. The first failure of the sink, or an exception on the worker,
// stops it taking rows; the fetching thread learns of it at its next hand-over or at Drain.
// The forms of the columns are copied; the ValueText must outlive the worker.
//
// Threads: the fetching thread (the main thread) calls every member, the destructor too,
// which joins the worker; the sink is called on the worker only, and never after Drain has
// returned until the next hand-over.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "base/io_status.h"

struct Cell;
struct ColumnForm;
class ValueText;

class RowTextWorker {
 public:
  using LineSink = std::function<IoStatus(std::string_view line)>;

  static constexpr size_t kBatches = 3;
  static constexpr size_t kMaxBatchBytes = size_t{1} << 20;
  static constexpr size_t kMaxBatchRows = size_t{1} << 16;

  // The bytes of a batch for a sort budget of `budget` bytes: a sixteenth of it, at most
  // kMaxBatchBytes, so that all batches together stay a small share of any budget.
  static size_t BatchBytesFor(uint64_t budget);

  RowTextWorker(const std::vector<ColumnForm>& forms, const ValueText& texts, LineSink sink,
                size_t batch_bytes);
  // Stops the worker, dropping the rows not yet given to the sink, and joins it.
  ~RowTextWorker();
  RowTextWorker(const RowTextWorker&) = delete;
  RowTextWorker& operator=(const RowTextWorker&) = delete;

  // Copies the next value of the current row; `class_value` counts only for a column of
  // values of any storage class.
  void AddCell(const Cell& value, const Cell& class_value);
  // Ends the row, after one AddCell per column, and hands the batch over when it is full:
  // fine, or the sink's failure; rethrows what stopped the worker otherwise.
  IoStatus EndRow();
  // Hands the rows taken over and waits until the sink has them all; fails as EndRow.
  IoStatus Drain();

 private:
  // The batches, the thread and what it shares with the fetching thread.
  class Worker;
  std::unique_ptr<Worker> worker_;
};
