#pragma once
// Reader of the converted settings file: records of two lines, the first carrying the
// section between its first two semicolons, the second "number;key;value". Its name and
// keys are the product's own: doc/design.md, "Legacy names".

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/io_status.h"
#include "base/wipe.h"

inline constexpr size_t kConvertedFieldWidth = 200;
inline constexpr char kConvertedSettingsPath[] = "../../Files/12345";

// The fields of one record, as a lookup finds them.
struct ConvertedEntry {
  int32_t number = 0;
  std::string section;
  std::string key;
  std::string value;
};

// 0-based index of the n-th `ch` in `line`; of the last one found when there are fewer
// than n; -1 when there is none.
int PosOfChar(std::string_view line, char ch, int n);

// Copies `length` characters of `line` from index `from` into `destination`; a length of 0
// copies to the end of the line, a negative length leaves `destination` untouched.
void CopyPart(std::string_view line, int from, int length, std::string& destination);

// The records of one converted settings file, read once. The file holds the database
// password: every buffer that held a part of the file is wiped when it is given back.
class ConvertedSettingsFile {
 public:
  // Reads the file at `path`. A file that cannot be opened or read to its end holds no
  // record, so that every value looks empty, and failure() says why.
  static ConvertedSettingsFile Read(const std::string& path);

  ConvertedSettingsFile() = default;
  ConvertedSettingsFile(ConvertedSettingsFile&&) = default;
  ~ConvertedSettingsFile();

  // The first record that matches by section, key or number, or the reset entry (number 0,
  // three empty fields) when none does; valid while the file object lives.
  const ConvertedEntry& Lookup(std::string_view section, std::string_view key,
                               int32_t number) const;

  // Why the file could not be read; success when it was read to its end.
  const IoStatus& failure() const { return failure_; }

  // The permission bits of the file that was opened (of the open file itself, not of its
  // name afterwards); 0 when it could not be opened.
  mode_t mode() const { return mode_; }

 private:
  void WipeRecords();

  std::vector<ConvertedEntry, WipingAllocator<ConvertedEntry>> records_;
  IoStatus failure_;
  mode_t mode_ = 0;
};
