// The file that psqlODBC makes for its closing line goes after the disconnect, and nothing
// else: not a log that holds more, not a file under another name, not a file that has another
// name besides, not a link's target, not a file that this process does not hold open.

#include "query/driver_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "unit/unit_test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(DriverLogTest, OnlyTheClosingLinesCount) {
  EXPECT_TRUE(OnlyClosingLines("PQfinish: 0x55d1c0a2b3c0\n"));
  EXPECT_TRUE(OnlyClosingLines("PQfinish: 0x1\nPQfinish: 0xabcdef\n"));
  for (const char* content :
       {"", "PQfinish: 0x55d1c0a2b3c0", "PQfinish: 0x\n", "PQfinish: 0x12g4\n",
        "Driver Version='13.02.0000,'\nPQfinish: 0x1\n", "PQfinish: 0x1\npassword='x'\n",
        "PQfinish: (nil)\n", "pqfinish: 0x1\n"}) {
    SCOPED_TRACE(content);
    EXPECT_FALSE(OnlyClosingLines(content));
  }
}

TEST(DriverLogTest, RemovesTheOpenClosingLogAndLeavesEverythingElse) {
  unit::TempDir dir;
  const std::string closing = "PQfinish: 0x55d1c0a2b3c0\n";
  struct File {
    const char* name;
    std::string content;
    bool held_open;
    bool removed;
  } files[] = {
      {"psqlodbc_QUARNELSTROBEX_root4711.log", closing, true, true},
      {"psqlodbc_QUARNELSTROBEX_root4712.log", "PQconnectdbParams: password='x'\n" + closing,
       true, false},
      {"psqlodbc_QUARNELSTROBEX_root4713.log", closing, false, false},
      {"mylog_QUARNELSTROBEX_root4711.log", closing, true, false},
      {"psqlodbc_leer.log", "", true, false},
  };
  std::vector<int> open_fds;
  for (const File& f : files) {
    unit::WriteBytes(dir / f.name, f.content);
    // Open for writing only, as the driver holds its log.
    if (f.held_open) {
      open_fds.push_back(open((dir / f.name).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    }
  }
  // A file with a second name; a link under the driver's name to a file of another name; a
  // file replaced under its name while it was held open.
  unit::WriteBytes(dir / "zweiter.txt", closing);
  ASSERT_EQ(link((dir / "zweiter.txt").c_str(), (dir / "psqlodbc_zwei_root1.log").c_str()), 0);
  open_fds.push_back(open((dir / "psqlodbc_zwei_root1.log").c_str(), O_RDONLY | O_CLOEXEC));
  unit::WriteBytes(dir / "ziel" / "anders.txt", closing);
  fs::create_symlink(dir / "ziel" / "anders.txt", dir / "psqlodbc_link_root1.log");
  open_fds.push_back(open((dir / "psqlodbc_link_root1.log").c_str(), O_RDONLY | O_CLOEXEC));
  unit::WriteBytes(dir / "psqlodbc_neu_root1.log", closing);
  open_fds.push_back(open((dir / "psqlodbc_neu_root1.log").c_str(), O_RDONLY | O_CLOEXEC));
  unit::WriteBytes(dir / "neu.tmp", closing);
  fs::rename(dir / "neu.tmp", dir / "psqlodbc_neu_root1.log");

  RemoveClosingLogs("psqlodbc_");

  for (const File& f : files) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(!fs::exists(dir / f.name), f.removed);
  }
  EXPECT_TRUE(fs::exists(dir / "zweiter.txt"));
  EXPECT_TRUE(fs::exists(dir / "psqlodbc_zwei_root1.log"));
  EXPECT_TRUE(fs::exists(dir / "ziel" / "anders.txt"));
  EXPECT_TRUE(fs::is_symlink(dir / "psqlodbc_link_root1.log"));
  EXPECT_TRUE(fs::exists(dir / "psqlodbc_neu_root1.log"));
  for (const int fd : open_fds) close(fd);
}

}  // namespace
