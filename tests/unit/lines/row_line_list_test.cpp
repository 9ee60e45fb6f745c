// The list of row lines keeps every line as an independent copy, in the order added, also
// for very many lines and for lines larger than the list's storage blocks, whether it
// allocates its blocks itself or takes them from a supply that prepares them ahead.

#include "lines/row_line_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A line whose bytes depend on its index, so that a mixed-up or overwritten line shows.
std::string LineFor(size_t index, size_t length) {
  std::string line(length, '\0');
  for (size_t i = 0; i < length; ++i) line[i] = static_cast<char>((index * 31 + i * 7) & 0xFF);
  return line;
}

TEST(RowLineList, StartsEmpty) {
  RowLineList list;
  EXPECT_EQ(list.Count(), 0u);
}

void ExpectManyLinesKept(RowLineList& list) {
  constexpr size_t kKiB = 1024;
  constexpr size_t kMiB = 1024 * kKiB;
  // Small lines of varying length, with larger ones among them: around the lengths at which
  // the list gives a line a block of its own, at which a block is full, and at which the
  // stored length needs another byte.
  std::vector<size_t> lengths;
  for (size_t i = 0; i < 100000; ++i) lengths.push_back((i * 37) % 301);
  const std::vector<size_t> large = {20 * kMiB,     512 * kKiB - 11, 512 * kKiB - 10, 512 * kKiB,
                                     2 * kMiB - 10, 2 * kMiB,        2 * kMiB + 1,    16383,
                                     16384,         2097151,         2097152,         8 * kMiB + 1};
  for (size_t k = 0; k < large.size(); ++k) {
    lengths.insert(lengths.begin() + static_cast<std::ptrdiff_t>(1000 + k * 5000), large[k]);
  }

  for (size_t i = 0; i < lengths.size(); ++i) {
    std::string line = LineFor(i, lengths[i]);
    list.Add(line);
    // The list holds a copy: changing the source afterwards changes nothing.
    std::fill(line.begin(), line.end(), 'X');
  }
  ASSERT_EQ(list.Count(), lengths.size());
  for (size_t i = 0; i < lengths.size(); ++i) {
    ASSERT_EQ(list[i].size(), lengths[i]) << "line " << i;
    ASSERT_EQ(list[i], LineFor(i, lengths[i])) << "line " << i;
  }
}

TEST(RowLineList, ManyLinesKeepTheirBytesAndOrder) {
  RowLineList list;
  ExpectManyLinesKept(list);
}

TEST(RowLineList, ManyLinesKeepTheirBytesInBlocksFromASupply) {
  for (size_t block_size : {size_t{64} << 10, RowLineList::kLargestBlock}) {
    SCOPED_TRACE(block_size);
    BlockSupply supply(block_size);
    RowLineList list(supply);
    ExpectManyLinesKept(list);
  }
}

// Blocks handed out are the caller's: distinct, aligned, and still there after the supply
// has gone; the block it held ready goes with it.
TEST(BlockSupply, HandsOutDistinctBlocksThatOutliveIt) {
  constexpr size_t kBlock = size_t{64} << 10;
  std::vector<unsigned char*> blocks;
  {
    BlockSupply supply(kBlock);
    for (int i = 0; i < 40; ++i) {
      unsigned char* block = supply.Take();
      ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % kBlock, 0u);
      std::fill_n(block, kBlock, static_cast<unsigned char>(i));
      blocks.push_back(block);
    }
  }
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(std::count(blocks[i], blocks[i] + kBlock, static_cast<unsigned char>(i)),
              static_cast<std::ptrdiff_t>(kBlock))
        << "block " << i;
    std::free(blocks[i]);
  }
}

TEST(RowLineList, EqualAndEmptyLinesAllStay) {
  RowLineList list;
  for (const char* line : {"\"a\"", "", "\"a\"", "", "\"a\""}) list.Add(line);
  ASSERT_EQ(list.Count(), 5u);
  EXPECT_EQ(list[0], "\"a\"");
  EXPECT_EQ(list[1], "");
  EXPECT_EQ(list[2], "\"a\"");
  EXPECT_EQ(list[3], "");
  EXPECT_EQ(list[4], "\"a\"");
}

}  // namespace
