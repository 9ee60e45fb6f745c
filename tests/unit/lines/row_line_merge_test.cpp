// The pieces of the sort in bounded memory: abbreviated keys that never contradict the
// collator, the k-way merge with its rule for lines that compare equal, run files, and the
// store, whose spilled and unspilled runs hand on the same lines in the same order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "lines/abbreviated_key.h"
#include "lines/k_way_merge.h"
#include "lines/line_collator.h"
#include "lines/row_line_store.h"
#include "lines/run_file.h"
#include "unit/unit_test_support.h"

namespace {

using unit::ScopedLocale;
using unit::TempDir;

int Sign(int value) { return (value > 0) - (value < 0); }

// Lines that share long starts, differ in case only, carry umlauts, bytes that are no
// UTF-8, or end early.
std::vector<std::string> TrickyLines() {
  std::vector<std::string> lines = {"",
                                    "\"",
                                    "\"ID",
                                    "\"ID0000001\",\"a\"",
                                    "\"ID0000001\",\"A\"",
                                    "\"ID0000002\",\"\xC3\xA4\"",
                                    "\"ID0000002\",\"\xC3\x84\"",
                                    "\"ID0000010\"",
                                    "\"ID0000010\",",
                                    "\"ID0065537\",\"z\"",
                                    "\"ID1000000\",\"b\"",
                                    "\"IC9\"",
                                    "\"id0000001\",\"a\"",
                                    "\"ID000000\xFF\"",
                                    "\"ID\xC3\"",
                                    "\xC3\x84pfel",
                                    "apfel",
                                    "Birne",
                                    "\xFF\xFE",
                                    std::string("\"ID\0\"", 5)};
  std::mt19937 random(7);
  for (int i = 0; i < 200; ++i) {
    lines.push_back("\"ID" + std::to_string(1000000 + random() % 2000000).substr(1) + "\",\"" +
                    std::string(1, static_cast<char>('A' + random() % 3)) + "\"");
  }
  return lines;
}

class GermanTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!locale_.ok()) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  }
  ScopedLocale locale_{"de_DE.UTF-8"};
};

// Whatever sample the common start was learned from, comparing by keys first gives the
// collator's order for every pair.
TEST_F(GermanTest, AbbreviatedKeysNeverContradictTheCollator) {
  const std::vector<std::string> lines = TrickyLines();
  LineCollator collator(CollationSettings::FromProcessLocale());
  const std::vector<std::vector<std::string_view>> samples = {
      {},
      {"\"ID0000001\",\"a\"", "\"ID0000002\",\"b\""},
      {"\"ID0000001\",\"a\"", "\"ID0000001\",\"a\""},
      {"apfel"},
      {"\"ID0065537\",\"z\"", "\"ID0065538\",\"z\""}};
  for (size_t s = 0; s < samples.size(); ++s) {
    SCOPED_TRACE(s);
    KeyAbbreviator abbreviator(collator, samples[s]);
    std::vector<uint64_t> keys;
    for (const std::string& line : lines) keys.push_back(abbreviator.Key(collator, line));
    size_t decided_by_key = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      for (size_t j = 0; j < lines.size(); ++j) {
        const int expected = Sign(collator.Compare(lines[i], lines[j]));
        ASSERT_EQ(Sign(CompareLines(collator, keys[i], lines[i], keys[j], lines[j])), expected)
            << lines[i] << " / " << lines[j];
        if (keys[i] != keys[j]) ++decided_by_key;
      }
    }
    // The keys do their job: most pairs need no collator.
    EXPECT_GT(decided_by_key, lines.size() * lines.size() / 2);
  }
}

TEST(Latin1KeyTest, AbbreviatedKeysFollowTheSingleByteCollation) {
  ScopedLocale locale("de_DE");
  if (!locale.ok()) GTEST_SKIP() << "locale de_DE is not installed";
  LineCollator collator(CollationSettings::FromProcessLocale());
  const std::vector<std::string> lines = {"\xC4pfel", "\xE4PFEL", "Apfe", "Birne", "\xDF",
                                          "ss",       "zz",       "",     "\xFF"};
  const std::vector<std::string_view> sample = {"Apfe", "Apfel"};
  KeyAbbreviator abbreviator(collator, sample);
  for (const std::string& a : lines) {
    for (const std::string& b : lines) {
      EXPECT_EQ(Sign(CompareLines(collator, abbreviator.Key(collator, a), a,
                                  abbreviator.Key(collator, b), b)),
                Sign(collator.Compare(a, b)))
          << a << " / " << b;
    }
  }
}

// ---- Merge --------------------------------------------------------------------------------

// A sorted run given as lines, without keys: the collator decides every comparison.
class ListSource : public MergeSource {
 public:
  explicit ListSource(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  bool Next() override {
    if (next_ == lines_.size()) return false;
    line = lines_[next_++];
    return true;
  }

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
};

std::vector<std::string> Merge(const std::vector<std::vector<std::string>>& runs) {
  LineCollator collator(CollationSettings::FromProcessLocale());
  std::vector<ListSource> sources;
  for (const auto& run : runs) sources.emplace_back(run);
  std::vector<MergeSource*> heads;
  for (ListSource& source : sources) heads.push_back(&source);
  std::vector<std::string> out;
  EXPECT_TRUE(MergeSources(heads, collator, [&](uint64_t, std::string_view line) {
                out.emplace_back(line);
                return true;
              }).ok());
  return out;
}

struct MergeCase {
  const char* name;
  std::vector<std::vector<std::string>> runs;
  std::vector<std::string> merged;
};

TEST_F(GermanTest, MergeOfSmallRuns) {
  const std::vector<MergeCase> cases = {
      {"NoRuns", {}, {}},
      {"OneEmptyRun", {{}}, {}},
      {"OneRun", {{"a", "b", "c"}}, {"a", "b", "c"}},
      {"RunsOfOneLine", {{"c"}, {"a"}, {"b"}}, {"a", "b", "c"}},
      {"EmptyRunsBetween", {{}, {"b"}, {}, {"a"}, {}}, {"a", "b"}},
      // Lines that compare equal come in the order of their runs.
      {"EqualLinesByRunOrder", {{"APFEL"}, {"apfel"}, {"Apfel"}}, {"APFEL", "apfel", "Apfel"}},
      {"EqualLinesInAndAcrossRuns",
       {{"a", "b", "B"}, {"A", "b"}, {"a", "\xC3\xA4"}},
       {"a", "A", "a", "\xC3\xA4", "b", "B", "b"}},
      {"IdenticalLines", {{"x", "x"}, {"x"}}, {"x", "x", "x"}},
      // Five runs: a tree that is not full.
      {"FiveRuns",
       {{"e", "j"}, {"d", "i"}, {"c", "h"}, {"b", "g"}, {"a", "f"}},
       {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}},
      {"UmlautsBesideTheirLetters",
       {{"\xC3\x84pfel", "Birne"}, {"apfel", "Zebra"}},
       {"apfel", "\xC3\x84pfel", "Birne", "Zebra"}},
  };
  for (const MergeCase& c : cases) EXPECT_EQ(Merge(c.runs), c.merged) << c.name;
}

// ---- Run files ----------------------------------------------------------------------------

TEST(RunFileTest, GivesBackEveryRecordWithItsKey) {
  TempDir dir;
  const std::vector<std::string> lines = {"",
                                          "a",
                                          std::string(127, 'x'),
                                          std::string(128, 'y'),
                                          std::string(100000, 'z'),
                                          std::string("\0\n\r", 3)};
  // Buffers smaller than a record, and larger than all.
  for (size_t buffer : {size_t{16}, size_t{1} << 20}) {
    SCOPED_TRACE(buffer);
    std::unique_ptr<RunFile> file;
    ASSERT_TRUE(RunFile::Create(dir.path().string(), buffer, file).ok());
    for (size_t i = 0; i < lines.size(); ++i) {
      ASSERT_TRUE(file->Append(i * 0x0101010101010101u, lines[i]).ok());
    }
    ASSERT_TRUE(file->Flush().ok());
    for (int pass = 0; pass < 2; ++pass) {
      RunFileReader reader(*file, buffer);
      for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_TRUE(reader.Next());
        EXPECT_EQ(reader.key, i * 0x0101010101010101u);
        EXPECT_EQ(reader.line, lines[i]);
      }
      EXPECT_FALSE(reader.Next());
      EXPECT_TRUE(reader.status().ok());
    }
  }
  // The file has no name: the directory stays empty.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(RunFileTest, MissingDirectoryIsASpillFailure) {
  TempDir dir;
  const std::string missing = (dir / "fehlt").string();
  std::unique_ptr<RunFile> file;
  const IoStatus created = RunFile::Create(missing, 4096, file);
  ASSERT_FALSE(created.ok()) << "a run file in a missing directory";
  EXPECT_EQ(created.path(), missing);
  EXPECT_EQ(created.error(), ENOENT);
  EXPECT_EQ(file, nullptr);
}

// ---- The store ----------------------------------------------------------------------------

std::vector<std::string> Stored(const std::vector<std::string>& lines, uint64_t budget,
                                const std::string& spill) {
  RowLineStore store;
  store.StartSorting(CollationSettings::FromProcessLocale(), SortMemory{budget, spill});
  for (const std::string& line : lines) EXPECT_TRUE(store.Add(line).ok());
  EXPECT_EQ(store.Count(), lines.size());
  EXPECT_TRUE(store.Sort().ok());
  std::vector<std::string> out;
  EXPECT_TRUE(store
                  .ForEachLine([&](std::string_view line) {
                    out.emplace_back(line);
                    return true;
                  })
                  .ok());
  return out;
}

// Many lines that compare equal but differ in their bytes: the store keeps them in the
// order they came, whether all lines stay in memory or most go through run files.
TEST_F(GermanTest, SpilledAndUnspilledStoresAgreeLineForLine) {
  TempDir spill;
  const std::vector<std::string> names = {"apfel",        "APFEL", "Apfel", "\xC3\xA4pfel",
                                          "\xC3\x84PFEL", "birne", "BIRNE"};
  std::vector<std::string> lines;
  for (size_t i = 0; i < 150000; ++i) {
    lines.push_back("\"ID" + std::to_string(100000 + (i * 7919) % 20000) + "\",\"" +
                    names[i % names.size()] + "\"");
  }
  const std::vector<std::string> unbounded =
      Stored(lines, uint64_t{1} << 30, spill.path().string());
  const std::vector<std::string> spilled = Stored(lines, uint64_t{1} << 20, spill.path().string());
  ASSERT_EQ(unbounded.size(), lines.size());
  EXPECT_TRUE(unbounded == spilled);
  // Stable: of the lines that compare equal, the one that came first stands first.
  LineCollator collator(CollationSettings::FromProcessLocale());
  std::vector<std::string> expected = lines;
  std::stable_sort(
      expected.begin(), expected.end(),
      [&](const std::string& a, const std::string& b) { return collator.Compare(a, b) < 0; });
  EXPECT_TRUE(unbounded == expected);
  EXPECT_TRUE(std::filesystem::is_empty(spill.path()));
}

// So many run files that they are merged into one on the way: the order holds across that
// pass too. Every number comes twice, first with its filler in small letters, then in
// capitals, which compare equal.
TEST_F(GermanTest, RunFilesMergedOnTheWayKeepTheOrder) {
  TempDir spill;
  constexpr size_t kNumbers = 200000;
  const std::string small(400, 'x');
  const std::string capitals(400, 'X');
  char number[24];
  RowLineStore store;
  store.StartSorting(CollationSettings::FromProcessLocale(),
                     SortMemory{uint64_t{1} << 20, spill.path().string()});
  for (size_t i = 0; i < 2 * kNumbers; ++i) {
    std::snprintf(number, sizeof number, "%08zu", (i * 7919) % kNumbers);
    ASSERT_TRUE(store.Add(number + (i < kNumbers ? small : capitals)).ok());
  }
  ASSERT_TRUE(store.Sort().ok());
  size_t at = 0;
  bool in_order = true;
  EXPECT_TRUE(store
                  .ForEachLine([&](std::string_view line) {
                    std::snprintf(number, sizeof number, "%08zu", at / 2);
                    in_order = line == number + (at % 2 == 0 ? small : capitals);
                    ++at;
                    return in_order;
                  })
                  .ok());
  EXPECT_TRUE(in_order) << "line " << at - 1;
  EXPECT_EQ(at, 2 * kNumbers);
  EXPECT_TRUE(std::filesystem::is_empty(spill.path()));
}

TEST_F(GermanTest, SpillFailureComesOutAsAValue) {
  TempDir dir;
  const std::string missing = (dir / "fehlt").string();
  RowLineStore store;
  store.StartSorting(CollationSettings::FromProcessLocale(),
                     SortMemory{uint64_t{1} << 20, missing});
  IoStatus added;
  for (size_t i = 0; i < 100000 && added.ok(); ++i) {
    added = store.Add("\"" + std::to_string(i) + "\"");
  }
  if (added.ok()) added = store.Sort();
  ASSERT_FALSE(added.ok());
  EXPECT_EQ(added.path(), missing);
  EXPECT_EQ(added.error(), ENOENT);
  // The store keeps the failure: what comes after fails alike.
  EXPECT_EQ(store.Add("\"x\"").error(), ENOENT);
  EXPECT_EQ(store.ForEachLine([](std::string_view) { return true; }).error(), ENOENT);
}

}  // namespace
