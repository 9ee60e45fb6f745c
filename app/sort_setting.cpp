/*
 * Turns the environment into the sort's memory budget and spill directory. ParseSortMemory reads
 * the value of QUARNELSTROBEX_SORT_MEMORY. When that variable is unset, DefaultSortMemory derives
 * the budget from physical memory and the address-space limit instead. TakeSortMemory stores the
 * budget with the directory in sort_memory, or prints why the value is refused and returns
 * kExitUnusableSetting.
 */
#include "app/sort_setting.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "app/console.h"
#include "app/exit_codes.h"
#include "app/failure_reason.h"
#include "app/run_state.h"

std::optional<uint64_t> ParseSortMemory(std::string_view text) {
  size_t digits = 0;
  uint64_t number = 0;
  for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits) {
    const uint64_t digit = static_cast<uint64_t>(text[digits] - '0');
    // Refuses before number * 10 + digit would pass the uint64_t maximum, so an over-long digit
    // string yields nothing instead of wrapping.
    if (number > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
    number = number * 10 + digit;
  }
  if (digits == 0) return std::nullopt;
  int shift = 0;
  // At most one character may follow the digits, and it must be a unit: "64M" has 2 digits and
  // size 3, so shift is 20 and the result is 67108864 bytes.
  if (digits + 1 == text.size()) {
    switch (text.back()) {
      case 'K':
      case 'k': shift = 10; break;
      case 'M':
      case 'm': shift = 20; break;
      case 'G':
      case 'g': shift = 30; break;
      default: return std::nullopt;
    }
  } else if (digits != text.size()) {
    return std::nullopt;
  }
  // A number above max >> shift would lose its high bits in the shift.
  if (number > std::numeric_limits<uint64_t>::max() >> shift) return std::nullopt;
  const uint64_t bytes = number << shift;
  // Checked after the unit: "1024K" passes, while "1023K" and "500000" are refused.
  if (bytes < kMinSortMemory) return std::nullopt;
  return bytes;
}

uint64_t DefaultSortMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  // When sysconf cannot tell the memory, 4 GiB is assumed.
  uint64_t memory = pages > 0 && page_size > 0
                        ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size)
                        : uint64_t{4} << 30;
  rlimit limit{};
  // Only a finite soft limit on the address space lowers the figure.
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    memory = std::min<uint64_t>(memory, limit.rlim_cur);
  }
  // With 16 GiB and no limit this gives 4 GiB; the floor keeps a small machine or limit at the 1
  // MiB that the parser also demands.
  return std::max(memory / 4, kMinSortMemory);
}

std::string SpillDirectory() {
  const char* directory = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  return directory != nullptr && *directory != '\0' ? directory : "/tmp";
}

int TakeSortMemory(RunState& state) {
  uint64_t budget = DefaultSortMemory();
  // An unset variable keeps the default; a set but empty one reaches the parser, which refuses it
  // because it has no digits.
  if (const char* value = std::getenv("QUARNELSTROBEX_SORT_MEMORY"); value != nullptr) {
    std::optional<uint64_t> parsed = ParseSortMemory(value);
    if (!parsed) {
      SetFailureReason(state, std::string("QUARNELSTROBEX_SORT_MEMORY='") + value +
                                  "' ist keine Groesse von mindestens 1M");
      state.console->Write(
          std::string("Ungueltige Speichergrenze fuer die Sortierung: "
                      "QUARNELSTROBEX_SORT_MEMORY=") +
          value +
          "\nErlaubt sind Bytes oder eine Zahl mit K, M oder G (z. B. 64M), mindestens 1M.\n");
      return kExitUnusableSetting;
    }
    budget = *parsed;
  }
  state.sort_memory = SortMemory{budget, SpillDirectory()};
  return 0;
}
