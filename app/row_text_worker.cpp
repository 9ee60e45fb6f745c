#include "app/row_text_worker.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "lines/row_line_format.h"
#include "query/column_form.h"
#include "query/field_text.h"
#include "query/rowset.h"
#include "text/value_text.h"

size_t RowTextWorker::BatchBytesFor(uint64_t budget) {
  return static_cast<size_t>(std::min<uint64_t>(budget / 16, kMaxBatchBytes));
}

class RowTextWorker::Worker {
 public:
  Worker(const std::vector<ColumnForm>& forms, const ValueText& texts, LineSink sink,
         size_t batch_bytes);
  ~Worker();

  void AddCell(const Cell& value, const Cell& class_value);
  IoStatus EndRow();
  IoStatus Drain();

 private:
  struct Batch {
    // The bytes of the cells, one after another.
    std::string bytes;
    // Per cell where its bytes are; kNullCell for NULL.
    struct Entry {
      size_t offset;
      size_t length;
    };
    std::vector<Entry> cells;
    size_t rows = 0;
    size_t Size() const { return bytes.size() + cells.size() * sizeof(Entry) + rows; }
  };
  static constexpr size_t kNullCell = SIZE_MAX;

  void CopyCell(const Cell& cell);
  // Queues the filling batch, if it has rows, and takes a free one, waiting for it.
  IoStatus HandOver(std::unique_lock<std::mutex>& lock);
  // The failure once there is one, else fine; rethrows the worker's exception.
  IoStatus Failure() const;
  void Work();
  // Builds the row line of every row of `batch` and gives it to the sink; stops early at
  // the first failure or when the worker is stopping.
  IoStatus Form(const Batch& batch, std::string& line, std::string& scratch);
  // Builds the line of the row whose first cell is `next_cell`, and moves that past it.
  void BuildRowLine(const Batch& batch, size_t& next_cell, std::string& line,
                    std::string& scratch) const;

  const std::vector<ColumnForm> forms_;
  const ValueText& texts_;
  const LineSink sink_;
  const size_t batch_bytes_;
  // The column whose cell AddCell takes next.
  size_t column_ = 0;
  // Only the fetching thread touches it.
  std::unique_ptr<Batch> filling_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Batch>> queued_;
  std::vector<std::unique_ptr<Batch>> free_;
  bool working_ = false;
  // Read by the worker between rows without the mutex; written under it.
  std::atomic<bool> stopping_ = false;
  bool failed_ = false;
  IoStatus failure_;
  std::exception_ptr exception_;
  // Last: it starts once everything it uses is there.
  std::thread thread_;
};

RowTextWorker::RowTextWorker(const std::vector<ColumnForm>& forms, const ValueText& texts,
                             LineSink sink, size_t batch_bytes)
    : worker_(std::make_unique<Worker>(forms, texts, std::move(sink), batch_bytes)) {}

RowTextWorker::~RowTextWorker() = default;

void RowTextWorker::AddCell(const Cell& value, const Cell& class_value) {
  worker_->AddCell(value, class_value);
}

IoStatus RowTextWorker::EndRow() { return worker_->EndRow(); }

IoStatus RowTextWorker::Drain() { return worker_->Drain(); }

RowTextWorker::Worker::Worker(const std::vector<ColumnForm>& forms, const ValueText& texts,
                              LineSink sink, size_t batch_bytes)
    : forms_(forms),
      texts_(texts),
      sink_(std::move(sink)),
      batch_bytes_(batch_bytes),
      filling_(std::make_unique<Batch>()) {
  for (size_t i = 1; i < kBatches; ++i) free_.push_back(std::make_unique<Batch>());
  thread_ = std::thread(&Worker::Work, this);
}

RowTextWorker::Worker::~Worker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void RowTextWorker::Worker::AddCell(const Cell& value, const Cell& class_value) {
  CopyCell(value);
  if (forms_[column_].class_beside) CopyCell(class_value);
  ++column_;
}

void RowTextWorker::Worker::CopyCell(const Cell& cell) {
  if (cell.null) {
    filling_->cells.push_back({0, kNullCell});
    return;
  }
  filling_->cells.push_back({filling_->bytes.size(), cell.length});
  filling_->bytes.append(cell.data, cell.length);
}

IoStatus RowTextWorker::Worker::EndRow() {
  column_ = 0;
  ++filling_->rows;
  if (filling_->Size() < batch_bytes_ && filling_->rows < kMaxBatchRows) return {};
  std::unique_lock lock(mutex_);
  return HandOver(lock);
}

IoStatus RowTextWorker::Worker::Drain() {
  std::unique_lock lock(mutex_);
  if (IoStatus handed = HandOver(lock); !handed.ok()) return handed;
  changed_.wait(lock, [this] { return queued_.empty() && !working_; });
  return Failure();
}

IoStatus RowTextWorker::Worker::HandOver(std::unique_lock<std::mutex>& lock) {
  if (failed_) return Failure();
  if (filling_->rows == 0) return {};
  queued_.push_back(std::move(filling_));
  changed_.notify_all();
  // The worker frees a batch when it has formed its rows, or at once once it has failed.
  changed_.wait(lock, [this] { return !free_.empty(); });
  filling_ = std::move(free_.back());
  free_.pop_back();
  return Failure();
}

IoStatus RowTextWorker::Worker::Failure() const {
  if (exception_) std::rethrow_exception(exception_);
  return failure_;
}

void RowTextWorker::Worker::Work() {
  std::string line;
  std::string scratch;
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
    if (stopping_) return;
    std::unique_ptr<Batch> batch = std::move(queued_.front());
    queued_.pop_front();
    if (!failed_) {
      working_ = true;
      lock.unlock();
      IoStatus formed;
      std::exception_ptr exception;
      try {
        formed = Form(*batch, line, scratch);
      } catch (...) {
        exception = std::current_exception();
      }
      lock.lock();
      working_ = false;
      if (!formed.ok() || exception) {
        failed_ = true;
        failure_ = std::move(formed);
        exception_ = exception;
      }
    }
    batch->cells.clear();
    batch->rows = 0;
    // A batch that took a very long value gives its memory back.
    if (batch->bytes.capacity() > 2 * batch_bytes_) {
      batch->bytes = std::string();
    } else {
      batch->bytes.clear();
    }
    free_.push_back(std::move(batch));
    changed_.notify_all();
  }
}

IoStatus RowTextWorker::Worker::Form(const Batch& batch, std::string& line, std::string& scratch) {
  size_t next_cell = 0;
  for (size_t row = 0; row < batch.rows; ++row) {
    if (stopping_) return {};
    BuildRowLine(batch, next_cell, line, scratch);
    if (IoStatus added = sink_(line); !added.ok()) return added;
  }
  return {};
}

void RowTextWorker::Worker::BuildRowLine(const Batch& batch, size_t& next_cell,
                                         std::string& line, std::string& scratch) const {
  const auto cell_at = [&batch](size_t index) -> Cell {
    const Batch::Entry& entry = batch.cells[index];
    if (entry.length == kNullCell) return {};
    return {false, batch.bytes.data() + entry.offset, entry.length};
  };
  line.clear();
  for (const ColumnForm& form : forms_) {
    const Cell value = cell_at(next_cell++);
    const Cell class_value = form.class_beside ? cell_at(next_cell++) : Cell{};
    AddQuoted(line, FormFieldText(form, texts_, value, class_value, scratch));
  }
  FinishRowLine(line);
}
