#pragma once
// Watching a running tool from outside, for the tests that stop, kill or race runs while
// they write the download file: its open files as /proc shows them, and the download files
// of tagged rows, whose records tell which run wrote them.

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "directory_names.h"
#include "harness.h"

// A statement file of tagged rows: section TAG gives 100000 rows of about 500 bytes, enough
// for a write that can be caught in the middle; MITTEL gives 30000, KLEIN 2000. Each row is the
// terminal name (the tag), the row number and 480 zeros.
extern const char* const kTaggedStatements;
constexpr int kTagRows = 100000;
constexpr int kMittelRows = 30000;
constexpr int kKleinRows = 2000;

// A tree with the SQLite data source and the tagged statements.
class TaggedTree {
 public:
  TaggedTree();
  ToolTree tree;
  EngineDb db;
};

// The download file that one run of `section` for `tag` writes alone, made once per test.
const std::string& Reference(const std::string& section, const std::string& tag);

// Waits until `tool` has written into a file of `directory` (a deleted one too) beyond
// offset `beyond`; false when the tool ended first.
bool AwaitWriting(const RunningTool& tool, const fs::path& directory, off_t beyond);
// Waits until `tool` has `file` open; false when the tool ended first.
bool AwaitOpen(const RunningTool& tool, const fs::path& file);

// The tag of each record, in file order, with the row numbers it brought; "" for a
// record that is no whole tagged record.
struct Block {
  std::string tag;
  std::vector<int> rows;
};
std::vector<Block> Blocks(const std::string& records);

// Checks that `records` are the blocks of the runs `rows_of_tag`, each whole (every row
// number once) and contiguous, in `order` when that is given, else in any order.
void ExpectWholeBlocks(const std::string& records, const std::map<std::string, int>& rows_of_tag,
                       const std::vector<std::string>& order = {});

// Compares two download files, naming the sizes and the first difference when they differ.
void ExpectContent(const std::string& got, const std::string& want);
