// The profile reader behind the statement file: sections and keys without regard to letter
// case, blanks around key and value trimmed, matching quotes removed, long values cut,
// comment lines skipped, and of a section or key given twice the first counts.

#include "settings/profile_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "unit/unit_test_support.h"

namespace {

// One lookup case: the profile text, the section and key asked for, and the value expected. An
// expected "" covers both a missing section or key and an empty value, because the lookup gives ""
// for each.
struct ProfileCase {
  std::string name;
  std::string content;
  std::string section;
  std::string key;
  std::string expected;
};

class ProfileLookupTest : public testing::TestWithParam<ProfileCase> {};

// Parse reads the text held in memory. The same case list also runs through Load below, so a case
// that passes here but fails there points at the file reading.
TEST_P(ProfileLookupTest, ValueOfKeyInSection) {
  const ProfileCase& c = GetParam();
  EXPECT_EQ(ProfileSection::Parse(c.content, c.section).Value(c.key), c.expected);
}

// Writes the case's bytes to a file and reads them back with Load, so NUL bytes and the megabyte
// value also cross the file path.
TEST_P(ProfileLookupTest, LoadReadsTheSameFromAFile) {
  const ProfileCase& c = GetParam();
  unit::TempDir dir;
  unit::WriteBytes(dir / "statements.ini", c.content);
  EXPECT_EQ(ProfileSection::Load((dir / "statements.ini").string(), c.section).Value(c.key),
            c.expected);
}

// A byte-order mark is skipped only at the very start of the content. Two bytes of it stay in
// front of "[S]", so that line is no section line and S is not found. A ';' line, even after
// blanks, is a comment, so its text is never a key.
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
        ProfileCase{"LongValueWhole", "[S]\nA=" + std::string(6000, 'v') + "\n", "S", "A",
                    std::string(6000, 'v')},
        ProfileCase{"ValueOfAMegabyteWhole", "[S]\nA=x" + std::string(1 << 20, 'v') + "y\n", "S",
                    "A", "x" + std::string(1 << 20, 'v') + "y"},
        ProfileCase{"NulByteKeptInTheValue", std::string("[S]\nA=a\0b\n", 10), "S", "A",
                    std::string("a\0b", 3)},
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

// With no file, every key reads as "", the same as empty content.
TEST(ProfileSectionLoad, MissingFileReadsAsEmpty) {
  unit::TempDir dir;
  EXPECT_EQ(ProfileSection::Load((dir / "absent.ini").string(), "S").Value("A"), "");
}

// The kinds of non-regular node created at the path in place of a profile file.
enum class Node { kFifo, kFifoWithWriter, kSocket, kDirectory, kDevice };

struct NodeCase {
  const char* name;
  Node node;
};

// Makes gtest print a case by its name.
void PrintTo(const NodeCase& c, std::ostream* os) { *os << c.name; }

class ProfileSectionNodeTest : public testing::TestWithParam<NodeCase> {};

// A file that is no regular file reads as a missing one, at once: a FIFO without a writer
// does not block, and one whose writer offers a valid section is not read either.
TEST_P(ProfileSectionNodeTest, ReadsAsMissingWithoutWaiting) {
  unit::TempDir dir;
  const std::string path = (dir / "statements.ini").string();
  // Both stay -1 unless the case opens them, so the cleanup at the end closes only what was
  // opened.
  int writer = -1;
  int socket_fd = -1;
  switch (GetParam().node) {
    case Node::kFifo: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); break;
    case Node::kFifoWithWriter:
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
      // On Linux, opening a FIFO read-write does not block, because it is its own reader. Holding
      // this descriptor keeps a writer present for the whole read.
      writer = open(path.c_str(), O_RDWR | O_CLOEXEC);  // a writer that never closes
      ASSERT_GE(writer, 0);
      // The 8 bytes are a whole valid section, "[S]" with "A=1", which a reader must still not
      // return.
      ASSERT_EQ(write(writer, "[S]\nA=1\n", 8), 8);
      break;
    case Node::kSocket: {
      socket_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      ASSERT_GE(socket_fd, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // sun_path must hold the path and its terminating NUL, so the path must be strictly shorter;
      // the memcpy copies size() + 1 bytes.
      ASSERT_LT(path.size(), sizeof address.sun_path);
      std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
      ASSERT_EQ(bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      // Listening makes the path a live socket rather than a stale socket file.
      ASSERT_EQ(listen(socket_fd, 1), 0);
      break;
    }
    case Node::kDirectory: std::filesystem::create_directory(path); break;
    // The link resolves to a character device, whose reading would never reach an end of file.
    case Node::kDevice: std::filesystem::create_symlink("/dev/zero", path); break;
  }
  // Load runs on its own thread, so a reader stuck in open or read fails the test after the bound
  // instead of hanging it.
  auto value = std::async(std::launch::async,
                          [&path] { return ProfileSection::Load(path, "S").Value("A"); });
  // A generous bound; when it passes, a writer releases a reader that waits in its open.
  if (value.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "the reader still waits after 60 seconds";
    // For a FIFO, opening it for writing releases a reader that waits in its open. Closing at once
    // gives that reader an end of file, so value.get() below can return.
    close(open(path.c_str(), O_WRONLY | O_CLOEXEC));
  }
  // get waits for the task. The result must be "", as for a missing file.
  EXPECT_EQ(value.get(), "");
  // Closed only after get, so the FIFO keeps its writer and the socket keeps listening while the
  // reader runs.
  if (writer >= 0) close(writer);
  if (socket_fd >= 0) close(socket_fd);
}

// Each test is named by its NodeCase name.
INSTANTIATE_TEST_SUITE_P(
    ProfileSectionLoad, ProfileSectionNodeTest,
    testing::Values(NodeCase{"Fifo", Node::kFifo},
                    NodeCase{"FifoWithAWriter", Node::kFifoWithWriter},
                    NodeCase{"Socket", Node::kSocket},
                    NodeCase{"Directory", Node::kDirectory},
                    NodeCase{"Device", Node::kDevice}),
    [](const testing::TestParamInfo<NodeCase>& info) { return info.param.name; });

}  // namespace
