// Which way of sorting row lines is faster: comparing the UTF-8 lines directly with the
// collator each time, building each line's sort key once and comparing keys bytewise, or
// the tool's way: an abbreviated key of 8 bytes per line, compared as an integer, and the
// collator only where two keys are equal. Prints all three at the given line counts, over
// lines shaped like a download file's (all of them starting with "ID0...").
//
//   sort_bench [COUNT ...]      (default 100000 1000000)

#include <unicode/ucol.h>
#include <unicode/uiter.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "lines/abbreviated_key.h"
#include "lines/line_collator.h"

namespace {

// Builds `count` lines in a fixed way: the seed 4711 makes every run draw the same names and
// numbers, so the three timings compare like with like.
std::vector<std::string> MakeLines(size_t count) {
  static const char* const kNames[] = {"Äpfel",  "apfel", "Birne", "zebra",  "Öl",
                                       "müller", "Über",  "MASS",  "straße", "Ärger"};
  std::mt19937 random(4711);
  std::vector<std::string> lines;
  lines.reserve(count);
  char buffer[256];
  for (size_t i = 0; i < count; ++i) {
    // Multiplying the index and taking the remainder scatters the IDs, so the input is not already
    // in order. %07u pads each ID to seven digits.
    unsigned id = static_cast<unsigned>((i * 7919) % 1000003);
    std::snprintf(
        buffer, sizeof buffer, "\"ID%07u\",\"%s %s\",\"%d\",\"%u,%02u\",\"%02u.%02u.%04u\",\"%s\"",
        id, kNames[random() % 10], kNames[random() % 10],
        static_cast<int>(random() % 20000) - 10000, static_cast<unsigned>(random() % 100000),
        static_cast<unsigned>(random() % 100), 1 + static_cast<unsigned>(random() % 28),
        1 + static_cast<unsigned>(random() % 12), 2000 + static_cast<unsigned>(random() % 25),
        i % 3 == 0 ? "" : "Notiz Apfel 7679");
    lines.emplace_back(buffer);
  }
  return lines;
}

UCollator* OpenCollator() {
  UErrorCode status = U_ZERO_ERROR;
  // Secondary strength ignores case but keeps accents. Non-ignorable handling makes quotes, commas
  // and spaces take part in the comparison instead of being skipped.
  UCollator* collator = ucol_open("de_DE", &status);
  ucol_setStrength(collator, UCOL_SECONDARY);
  ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
  // One check covers both the open and the attribute call, since ICU calls leave a failure already
  // in `status` as it stands.
  if (U_FAILURE(status)) {
    std::fprintf(stdout, "collator: %s\n", u_errorName(status));
    std::exit(1);
  }
  return collator;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double SortByComparison(const std::vector<std::string>& lines, UCollator* collator) {
  // Only views are sorted, so the time measures comparisons and moves of views rather than string
  // copies. Building the views lies outside the timed span.
  std::vector<std::string_view> order(lines.begin(), lines.end());
  auto start = std::chrono::steady_clock::now();
  std::sort(order.begin(), order.end(), [&](std::string_view a, std::string_view b) {
    UErrorCode status = U_ZERO_ERROR;
    // Each comparison runs the collator over both lines from their start, and every line opens
    // with the same quoted "ID" prefix.
    return ucol_strcollUTF8(collator, a.data(), static_cast<int32_t>(a.size()), b.data(),
                            static_cast<int32_t>(b.size()), &status) == UCOL_LESS;
  });
  return Seconds(start);
}

double SortBySortKeys(const std::vector<std::string>& lines, UCollator* collator,
                      size_t& key_bytes) {
  // The clock starts before the keys are built, so building them counts toward this way's time.
  auto start = std::chrono::steady_clock::now();
  std::string keys;
  std::vector<std::pair<size_t, size_t>> spans;
  spans.reserve(lines.size());
  for (const std::string& line : lines) {
    UCharIterator iter;
    uiter_setUTF8(&iter, line.data(), static_cast<int32_t>(line.size()));
    // `state` carries ucol_nextSortKeyPart's position from one call to the next. A part shorter
    // than the 64-byte buffer means the key is complete.
    uint32_t state[2] = {0, 0};
    size_t begin = keys.size();
    for (;;) {
      uint8_t part[64];
      UErrorCode status = U_ZERO_ERROR;
      int32_t n = ucol_nextSortKeyPart(collator, &iter, state, part, sizeof part, &status);
      // All keys go into one string, and offsets rather than views are kept while it grows,
      // because appending may move its buffer.
      keys.append(reinterpret_cast<const char*>(part), static_cast<size_t>(n));
      if (n < static_cast<int32_t>(sizeof part)) break;
    }
    spans.emplace_back(begin, keys.size() - begin);
  }
  std::vector<std::string_view> order;
  order.reserve(spans.size());
  for (auto [begin, length] : spans) order.emplace_back(keys.data() + begin, length);
  // Sort keys compare bytewise, so the plain string_view order is the collator's order.
  std::sort(order.begin(), order.end());
  key_bytes = keys.size();
  return Seconds(start);
}

double SortByAbbreviatedKeys(const std::vector<std::string>& lines) {
  // This way does not use the UCollator opened in main: its settings come from
  // CollationSettings::FromProcessLocale.
  CollationSettings settings = CollationSettings::FromProcessLocale();
  LineCollator collator(settings);
  auto start = std::chrono::steady_clock::now();
  std::vector<std::string_view> sample;
  // The abbreviator gets at most the first 1024 lines as its sample. Building it and the keys
  // falls inside the timed span.
  for (size_t i = 0; i < lines.size() && i < 1024; ++i) sample.emplace_back(lines[i]);
  KeyAbbreviator abbreviator(collator, sample);
  struct Entry {
    uint64_t key;
    std::string_view line;
  };
  std::vector<Entry> order;
  order.reserve(lines.size());
  for (const std::string& line : lines) order.push_back({abbreviator.Key(collator, line), line});
  // stable_sort keeps lines that compare equal in their input order.
  std::stable_sort(order.begin(), order.end(), [&](const Entry& a, const Entry& b) {
    return CompareLines(collator, a.key, a.line, b.key, b.line) < 0;
  });
  return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  // The locale from the environment feeds FromProcessLocale. LC_NUMERIC goes back to "C", so the
  // table's %.3f figures print with a decimal point.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  std::vector<size_t> counts;
  // An argument that strtoul cannot parse counts as 0 and gives a row for no lines.
  for (int i = 1; i < argc; ++i) counts.push_back(std::strtoul(argv[i], nullptr, 10));
  if (counts.empty()) counts = {100000, 1000000};
  UCollator* collator = OpenCollator();
  std::printf(
      "| lines | line bytes | compare s | sort keys s | key bytes | keys / compare | abbreviated "
      "keys s | abbreviated / compare |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (size_t count : counts) {
    std::vector<std::string> lines = MakeLines(count);
    size_t line_bytes = 0;
    for (const std::string& line : lines) line_bytes += line.size();
    // All three ways sort the same lines. The ratio columns divide by the direct-comparison time,
    // so a value below 1 means faster than comparing lines directly.
    double compare = SortByComparison(lines, collator);
    size_t key_bytes = 0;
    double keys = SortBySortKeys(lines, collator, key_bytes);
    double abbreviated = SortByAbbreviatedKeys(lines);
    std::printf("| %zu | %zu | %.3f | %.3f | %zu | %.2f | %.3f | %.2f |\n", count, line_bytes,
                compare, keys, key_bytes, keys / compare, abbreviated, abbreviated / compare);
  }
  ucol_close(collator);
  return 0;
}
