/*
 * Helpers for end-to-end tests that watch a running tool and check the download files it writes. A
 * `TaggedTree` gives a SQLite tree with the tagged statements, and `Reference` runs one section
 * alone and caches its output. `AwaitWriting` and `AwaitOpen` poll the tool's descriptors in /proc
 * until a match or the tool's end. `Blocks` parses the tagged records into runs of one tag, and
 * `ExpectWholeBlocks` and `ExpectContent` turn mismatches into gtest failures.
 */
#include "download_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

// Each section's SQL002 hex-encodes a 240-byte zero blob, giving the 480 zeros that `Blocks`
// expects after the row number.
const char* const kTaggedStatements =
    "[TAG]\n"
    "SQL001=WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < 100000)\n"
    "SQL002=SELECT '$parm01', n, hex(zeroblob(240)) FROM g\n"
    "[MITTEL]\n"
    "SQL001=WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < 30000)\n"
    "SQL002=SELECT '$parm01', n, hex(zeroblob(240)) FROM g\n"
    "[KLEIN]\n"
    "SQL001=WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < 2000)\n"
    "SQL002=SELECT '$parm01', n, hex(zeroblob(240)) FROM g\n";

TaggedTree::TaggedTree() : db(tree, EngineDb::kSqlite) { db.WriteStatements(kTaggedStatements); }

const std::string& Reference(const std::string& section, const std::string& tag) {
  // Keyed "section/tag", so later calls return the same string without running again; references
  // into a std::map stay valid as entries are added.
  static std::map<std::string, std::string> made;
  const std::string key = section + "/" + tag;
  auto found = made.find(key);
  if (found != made.end()) return found->second;
  TaggedTree t;
  RunResult r = t.tree.Run({section, tag, "referenz.dta", "1"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  // The file is read and cached even when the run failed, so one failure is reported once and its
  // output is reused.
  return made[key] = ReadFile(t.tree.work() / "referenz.dta");
}

namespace {

struct OpenFile {
  std::string path;
  off_t pos = 0;
  bool writable = false;
};

// The files that process `pid` has open, as /proc names them ("… (deleted)" for a file
// without a name), with the offset and access mode of each descriptor.
std::vector<OpenFile> OpenFiles(pid_t pid) {
  std::vector<OpenFile> files;
  const fs::path proc = "/proc/" + std::to_string(pid);
  std::error_code error;
  // The error_code form yields no entries instead of throwing once the process and its /proc
  // directory are gone.
  for (const auto& entry : fs::directory_iterator(proc / "fd", error)) {
    OpenFile file;
    file.path = fs::read_symlink(entry.path(), error).string();
    // A descriptor closed between listing and readlink is skipped.
    if (error) continue;
    std::ifstream info(proc / "fdinfo" / entry.path().filename());
    std::string key;
    // fdinfo holds "key: value" lines; any key other than pos and flags has the rest of its line
    // discarded.
    while (info >> key) {
      if (key == "pos:") {
        info >> file.pos;
      } else if (key == "flags:") {
        std::string flags;
        info >> flags;
        // The flags are printed in octal; any access mode other than O_RDONLY (write-only or
        // read-write) counts as writable.
        file.writable = (std::stoi(flags, nullptr, 8) & O_ACCMODE) != O_RDONLY;
      } else {
        std::getline(info, key);
      }
    }
    files.push_back(file);
  }
  return files;
}

template <typename Found>
bool AwaitFile(const RunningTool& tool, Found found) {
  // There is no time limit: the loop ends only on a match or when the tool has ended. Files are
  // checked before `Ended`, so a match seen in the last poll still counts.
  for (;;) {
    for (const OpenFile& file : OpenFiles(tool.pid())) {
      if (found(file)) return true;
    }
    if (tool.Ended()) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

}  // namespace

bool AwaitWriting(const RunningTool& tool, const fs::path& directory, off_t beyond) {
  // /proc shows resolved paths, hence `canonical`. The trailing slash keeps a sibling directory
  // sharing the name's prefix from matching, and a " (deleted)" path still starts with it.
  const std::string prefix = fs::canonical(directory).string() + "/";
  return AwaitFile(tool, [&](const OpenFile& file) {
    return file.writable && file.path.rfind(prefix, 0) == 0 && file.pos > beyond;
  });
}

bool AwaitOpen(const RunningTool& tool, const fs::path& file) {
  const std::string path = fs::canonical(file).string();
  return AwaitFile(tool, [&](const OpenFile& open) { return open.path == path; });
}

std::vector<Block> Blocks(const std::string& records) {
  std::vector<Block> blocks;
  // The tail of a record from the closing quote of its row number: `","`, 480 zeros, `"`, CR LF.
  const std::string zeros = "\",\"" + std::string(480, '0') + "\"\r\n";
  for (size_t at = 0; at < records.size();) {
    // "TAG","N","000…"CR LF
    std::string tag;
    int row = 0;
    size_t tag_end = records.find("\",\"", at + 1);
    size_t row_end = tag_end == std::string::npos ? tag_end : records.find('"', tag_end + 3);
    // `"T1","7","000…"` CR LF gives tag T1 and row 7. Anything else (a cut or foreign record) ends
    // the parse and becomes one record with tag "" and row 0.
    bool whole = records[at] == '"' && row_end != std::string::npos &&
                 records.compare(row_end, zeros.size(), zeros) == 0;
    if (whole) {
      tag = records.substr(at + 1, tag_end - at - 1);
      row = std::stoi(records.substr(tag_end + 3, row_end - tag_end - 3));
      at = row_end + zeros.size();
    } else {
      at = records.size();
    }
    // Only consecutive records of one tag share a block, so a tag that comes back later opens a
    // second block.
    if (blocks.empty() || blocks.back().tag != tag) blocks.push_back(Block{tag, {}});
    blocks.back().rows.push_back(row);
  }
  return blocks;
}

void ExpectWholeBlocks(const std::string& records, const std::map<std::string, int>& rows_of_tag,
                       const std::vector<std::string>& order) {
  std::vector<Block> blocks = Blocks(records);
  std::vector<std::string> tags;
  for (Block& block : blocks) {
    tags.push_back(block.tag);
    auto rows = rows_of_tag.find(block.tag);
    // Tags not in the map, such as "", get no row check but still count in the order check below.
    if (rows == rows_of_tag.end()) continue;
    std::vector<int> want(static_cast<size_t>(rows->second));
    for (size_t n = 0; n < want.size(); ++n) want[n] = static_cast<int>(n) + 1;
    // Rows may arrive in any order within a block; after sorting they must be exactly 1 to N, each
    // once.
    std::sort(block.rows.begin(), block.rows.end());
    EXPECT_TRUE(block.rows == want) << "block of " << block.tag << " holds " << block.rows.size()
                                    << " records, not the rows 1 to " << rows->second;
  }
  std::vector<std::string> want_tags = order;
  if (want_tags.empty()) {
    // std::map yields its keys sorted, so this demands exactly one block per tag.
    for (const auto& [tag, rows] : rows_of_tag) want_tags.push_back(tag);
    std::vector<std::string> sorted = tags;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, want_tags) << "blocks in file order: " << ::testing::PrintToString(tags);
  } else {
    EXPECT_EQ(tags, want_tags);
  }
}

void ExpectContent(const std::string& got, const std::string& want) {
  if (got == want) return;
  const size_t common = std::min(got.size(), want.size());
  size_t at = 0;
  while (at < common && got[at] == want[at]) ++at;
  ADD_FAILURE() << "got " << got.size() << " bytes, want " << want.size()
                << ", first difference at byte " << at << ": got '" << got.substr(at, 40)
                << "', want '" << want.substr(at, 40) << "'";
}
