// The profile reader behind the statement file: sections and keys without regard to letter
// case, blanks around key and value trimmed, matching quotes removed, long values cut,
// comment lines skipped, and of a section or key given twice the first counts.

#include "settings/profile_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unit_test_support.h"

namespace {

// One row of the table: the profile text, the section and key to look up, and the value the lookup
// must give. The name becomes the test's suffix through the generator at the end of the
// instantiation, so each name must be unique and may hold only letters, digits and underscores.
struct ProfileCase {
  std::string name;
  std::string content;
  std::string section;
  std::string key;
  // An empty string is what a missing section, a missing key, a line without an equals sign and an
  // empty value all give, so Value alone cannot tell these cases apart.
  std::string expected;
};

// Both tests below run over every row, once on the text in memory and once through a file.
class ProfileLookupTest : public testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileLookupTest, ValueOfKeyInSection) {
  const ProfileCase& c = GetParam();
  // Parse is given the whole text and one section name. For example, in FirstOfDuplicateSections
  // the later [s] adds nothing, so A reads as 1 and not 2.
  EXPECT_EQ(ProfileSection::Parse(c.content, c.section).Value(c.key), c.expected);
}

TEST_P(ProfileLookupTest, LoadReadsTheSameFromAFile) {
  const ProfileCase& c = GetParam();
  unit::TempDir dir;
  // The bytes are written as they stand, so byte order marks and CR LF line ends reach Load
  // unchanged, as the ByteOrderMark and CrLfLineEnds rows need.
  unit::WriteBytes(dir / "statements.ini", c.content);
  // Load must give, for the bytes of a file, the same value that Parse gives for the same text.
  EXPECT_EQ(ProfileSection::Load((dir / "statements.ini").string(), c.section).Value(c.key),
            c.expected);
}

// For example, in ValueCutTo2047 a value of 3000 'v' comes back as its first 2047, and in
// PartOfAByteOrderMarkHidesTheSection two of the three marker bytes stay before the bracket, so
// the line is no section line and A is not found.
INSTANTIATE_TEST_SUITE_P(
    Profile, ProfileLookupTest,
    testing::Values(
        ProfileCase{"Plain", "[S]\nA=1\n", "S", "A", "1"},
        ProfileCase{"SectionInOtherCase", "[Main]\nA=1\n", "MAIN", "A", "1"},
        ProfileCase{"KeyInOtherCase", "[S]\nsql001=x\n", "S", "SQL001", "x"},
        ProfileCase{"BlanksAroundKeyAndValueTrimmed", "[S]\n  A \t=  a b \t\n", "S", "A", "a b"},
        ProfileCase{"BlanksInsideSectionBrackets", "[ S ]\nA=1\n", "S", "A", "1"},
        ProfileCase{"FurtherEqualsSignsBelongToTheValue", "[S]\nA=b=c\n", "S", "A", "b=c"},
        ProfileCase{"DoubleQuotesRemoved", "[S]\nA=\"x y\"\n", "S", "A", "x y"},
        ProfileCase{"SingleQuotesRemoved", "[S]\nA='x y'\n", "S", "A", "x y"},
        ProfileCase{"QuotesRemovedAfterTrimming", "[S]\nA=  \"x\"  \n", "S", "A", "x"},
        ProfileCase{"MismatchedQuotesKept", "[S]\nA=\"x'\n", "S", "A", "\"x'"},
        ProfileCase{"OpeningQuoteOnlyKept", "[S]\nA=\"x\n", "S", "A", "\"x"},
        ProfileCase{"InnerQuotesKept", "[S]\nA=x 'y' z\n", "S", "A", "x 'y' z"},
        ProfileCase{"LoneQuoteKept", "[S]\nA=\"\n", "S", "A", "\""},
        ProfileCase{"EmptyQuotesGiveEmptyValue", "[S]\nA=\"\"\n", "S", "A", ""},
        ProfileCase{"ValueCutTo2047", "[S]\nA=" + std::string(3000, 'v') + "\n", "S", "A",
                    std::string(2047, 'v')},
        ProfileCase{"SemicolonInsideValueKept", "[S]\nA=x ; y\n", "S", "A", "x ; y"},
        ProfileCase{"CommentLineSkipped", "[S]\n;A=1\n", "S", ";A", ""},
        ProfileCase{"CommentLineAfterBlanksSkipped", "[S]\n  ;A=1\n", "S", ";A", ""},
        ProfileCase{"FirstOfDuplicateKeys", "[S]\nA=1\nA=2\n", "S", "A", "1"},
        ProfileCase{"FirstOfDuplicateSections", "[S]\nA=1\n[T]\nA=9\n[s]\nA=2\n", "S", "A", "1"},
        ProfileCase{"SecondOfDuplicateSectionsIgnored", "[S]\nA=1\n[s]\nB=2\n", "S", "B", ""},
        ProfileCase{"CrLfLineEnds", "[S]\r\nA=1\r\nB=2\r\n", "S", "B", "2"},
        ProfileCase{"LastLineWithoutLineEnd", "[S]\nA=1", "S", "A", "1"},
        ProfileCase{"LineWithoutEqualsIgnored", "[S]\nnoequals\nA=1\n", "S", "A", "1"},
        ProfileCase{"LineWithoutEqualsIsNoKey", "[S]\nnoequals\n", "S", "noequals", ""},
        ProfileCase{"KeyOfOtherSectionNotSeen", "[T]\nA=1\n[S]\nB=2\n", "S", "A", ""},
        ProfileCase{"KeyBeforeAnySectionNotSeen", "A=0\n[S]\nA=1\n", "S", "A", "1"},
        ProfileCase{"EmptyValue", "[S]\nA=\n", "S", "A", ""},
        ProfileCase{"MissingSection", "[S]\nA=1\n", "X", "A", ""},
        ProfileCase{"MissingKey", "[S]\nA=1\n", "S", "B", ""},
        ProfileCase{"ByteOrderMarkBeforeTheFirstSection", "\xEF\xBB\xBF[S]\nA=1\n", "S", "A",
                    "1"},
        ProfileCase{"ByteOrderMarkBeforeAKeyOutsideSections", "\xEF\xBB\xBF" "A=1\n[S]\nB=2\n", "S",
                    "B", "2"},
        ProfileCase{"ByteOrderMarkLaterIsNoSectionLine", "[S]\nA=1\n\xEF\xBB\xBF[T]\nB=2\n", "T",
                    "B", ""},
        ProfileCase{"PartOfAByteOrderMarkHidesTheSection", "\xEF\xBB[S]\nA=1\n", "S", "A", ""},
        ProfileCase{"EmptyContent", "", "S", "A", ""}),
    [](const testing::TestParamInfo<ProfileCase>& info) { return info.param.name; });

// A file that does not exist reads like empty content and gives an empty value, not an error.
TEST(ProfileSectionLoad, MissingFileReadsAsEmpty) {
  unit::TempDir dir;
  EXPECT_EQ(ProfileSection::Load((dir / "absent.ini").string(), "S").Value("A"), "");
}

}  // namespace
