#pragma once
// The memory the sort may hold lines in before it writes sorted runs to run files, and the
// directory of those files, both from the environment: QUARNELSTROBEX_SORT_MEMORY (bytes,
// or a whole number with K, M or G: 1024-based), TMPDIR (default /tmp); and the message
// when the memory's setting is unusable. A directory that fails the sort is reported by
// spill_failure.h.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr uint64_t kMinSortMemory = uint64_t{1} << 20;

// Nothing for a value that is no such size or is below kMinSortMemory.
std::optional<uint64_t> ParseSortMemory(std::string_view text);

// A quarter of the physical memory, and no more than a quarter of an address-space limit:
// room enough that results of millions of rows never touch the disk, while the driver,
// the database server and the other jobs of the machine keep the rest.
uint64_t DefaultSortMemory();

std::string SpillDirectory();

struct RunState;

// Takes the budget and the spill directory into sort_memory: 0, or kExitUnusableSetting
// after printing why the value of QUARNELSTROBEX_SORT_MEMORY is refused.
int TakeSortMemory(RunState& state);
