// Abbreviated keys: comparing by keys first never contradicts the collator, whatever sample
// the common start was learned from, in UTF-8 and in a single-byte character set.

#include "lines/abbreviated_key.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "lines/line_collator.h"
#include "unit/lines/german_locale_test.h"
#include "unit/unit_test_support.h"

namespace {

using unit::GermanLocaleTest;
using unit::ScopedLocale;
using unit::Sign;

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

// Whatever sample the common start was learned from, comparing by keys first gives the
// collator's order for every pair.
TEST_F(GermanLocaleTest, AbbreviatedKeysNeverContradictTheCollator) {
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

}  // namespace
