// The k-way merge of sorted runs, with its rule for lines that compare equal: they come in
// the order of their runs.

#include "lines/k_way_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lines/line_collator.h"
#include "unit/lines/german_locale_test.h"

namespace {

using unit::GermanLocaleTest;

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

TEST_F(GermanLocaleTest, MergeOfSmallRuns) {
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

}  // namespace
