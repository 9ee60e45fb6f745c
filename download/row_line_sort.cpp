#include "download/row_line_sort.h"

#include <langinfo.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/run_state.h"

namespace {

// "de_DE.UTF-8@euro" -> "de_DE"; the C and POSIX locales take the root collation.
std::string IcuLocaleName(const char* posix_name) {
  std::string name = posix_name == nullptr ? "" : posix_name;
  name = name.substr(0, name.find_first_of(".@"));
  if (name == "C" || name == "POSIX") return "";
  return name;
}

bool IsUtf8Compatible(const std::string& codeset) {
  return codeset == "UTF-8" || codeset == "ANSI_X3.4-1968" || codeset.empty();
}

}  // namespace

LineCollator::LineCollator() : codeset_(nl_langinfo(CODESET)) {
  utf8_ = IsUtf8Compatible(codeset_);
  UErrorCode status = U_ZERO_ERROR;
  collator_ = ucol_open(IcuLocaleName(std::setlocale(LC_COLLATE, nullptr)).c_str(), &status);
  if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
  ucol_setStrength(collator_, UCOL_SECONDARY);
  ucol_setAttribute(collator_, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
  if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
}

LineCollator::~LineCollator() { ucol_close(collator_); }

int LineCollator::Compare(std::string_view a, std::string_view b) const {
  UErrorCode status = U_ZERO_ERROR;
  return ucol_strcollUTF8(collator_, a.data(), static_cast<int32_t>(a.size()), b.data(),
                          static_cast<int32_t>(b.size()), &status);
}

std::string LineCollator::ToUtf8(std::string_view line) const {
  UErrorCode status = U_ZERO_ERROR;
  std::string out(line.size() * 3 + 1, '\0');
  int32_t n = ucnv_convert("UTF-8", codeset_.c_str(), out.data(), static_cast<int32_t>(out.size()),
                           line.data(), static_cast<int32_t>(line.size()), &status);
  if (U_FAILURE(status)) return std::string(line);
  out.resize(static_cast<size_t>(n));
  return out;
}

namespace {

// Below this many lines a second thread costs more than it saves.
constexpr size_t kParallelThreshold = 1 << 14;

// Sorts `handles` on both cores: each half on its own thread with its own collator, then
// one merge.
void SortUtf8Lines(std::vector<RowLineList::Handle>& handles) {
  auto sort_range = [](auto first, auto last) {
    LineCollator collator;
    std::sort(first, last, [&](RowLineList::Handle a, RowLineList::Handle b) {
      return collator.Compare(RowLineList::View(a), RowLineList::View(b)) < 0;
    });
  };
  if (handles.size() < kParallelThreshold) {
    sort_range(handles.begin(), handles.end());
    return;
  }
  auto middle = handles.begin() + static_cast<std::ptrdiff_t>(handles.size() / 2);
  std::thread second([&] { sort_range(middle, handles.end()); });
  sort_range(handles.begin(), middle);
  second.join();
  LineCollator collator;
  std::inplace_merge(handles.begin(), middle, handles.end(),
                     [&](RowLineList::Handle a, RowLineList::Handle b) {
                       return collator.Compare(RowLineList::View(a), RowLineList::View(b)) < 0;
                     });
}

}  // namespace

void SortRowLines(RunState& state) {
  std::vector<RowLineList::Handle>& handles = state.RowLines.Handles();
  if (handles.size() < 2) return;
  LineCollator collator;
  if (!collator.NeedsDecoding()) {
    SortUtf8Lines(handles);
    return;
  }
  // A single-byte character set: compare the lines' UTF-8 forms, move the original bytes.
  std::vector<std::string> decoded;
  decoded.reserve(handles.size());
  for (RowLineList::Handle handle : handles) {
    decoded.push_back(collator.ToUtf8(RowLineList::View(handle)));
  }
  std::vector<size_t> order(handles.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return collator.Compare(decoded[a], decoded[b]) < 0;
  });
  std::vector<RowLineList::Handle> sorted;
  sorted.reserve(handles.size());
  for (size_t i : order) sorted.push_back(handles[i]);
  handles = std::move(sorted);
}
