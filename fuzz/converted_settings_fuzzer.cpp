// Fuzz target of the converted settings reader. The input's first line is the lookup,
// "key<TAB>section<TAB>number" (section and number may be left out), the rest is the
// file. Each lookup is checked against the field rules and against a plain model of them
// written from the record layout: a UTF-8 byte-order mark at the start skipped, lines cut
// at 200 and 400 bytes, CR dropped, Ctrl-Z as the end, a NUL ending a line's text.

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "settings/converted_settings_file.h"

namespace {

constexpr size_t kFirstLineLimit = 200;
constexpr size_t kSecondLineLimit = 400;
constexpr size_t kNumberFieldWidth = 11;
// What the reader gives a record whose second line has no semicolon, and so no number.
constexpr int32_t kNoNumberField = -1;

// One file per process, so that parallel fuzzing jobs do not share it.
std::string scratch_path;

void RemoveScratchFile() { std::remove(scratch_path.c_str()); }

const std::string& ScratchPath() {
  if (scratch_path.empty()) {
    scratch_path = (std::filesystem::temp_directory_path() /
                    ("quarnel-converted-fuzz-" + std::to_string(getpid())))
                       .string();
    std::atexit(RemoveScratchFile);
  }
  return scratch_path;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  // A new file each time: truncating one that holds data makes the file system write it
  // out on close, which slows the fuzzer many times over.
  std::remove(path.c_str());
  std::FILE* file = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(file != nullptr);
  FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
  FUZZ_CHECK(std::fclose(file) == 0);
}

// The model: the file as text mode delivers it, behind a byte-order mark.
std::string TextModeBytes(std::string_view raw) {
  if (raw.starts_with("\xEF\xBB\xBF")) raw.remove_prefix(3);
  std::string text;
  for (char c : raw) {
    if (c == '\x1a') break;
    if (c != '\r') text.push_back(c);
  }
  return text;
}

// The next line as a read with a buffer of `limit` bytes takes it.
std::string_view NextLine(std::string_view text, size_t& pos, size_t limit) {
  size_t end = std::min(text.size(), pos + limit - 1);
  size_t lf = text.find('\n', pos);
  if (lf != std::string_view::npos && lf < end) end = lf + 1;
  std::string_view line = text.substr(pos, end - pos);
  pos = end;
  return line;
}

std::string_view BeforeNul(std::string_view line) { return line.substr(0, line.find('\0')); }

std::string Cut(std::string_view field) {
  return std::string(field.substr(0, kConvertedFieldWidth));
}

// Section of a first line or key of a second line.
std::string BetweenFirstTwoSemicolons(std::string_view line) {
  size_t p1 = line.find(';');
  if (p1 == std::string_view::npos) return {};
  size_t p2 = line.find(';', p1 + 1);
  if (p2 == std::string_view::npos) return {};
  if (p2 > p1 + 1) return Cut(line.substr(p1 + 1, p2 - p1 - 1));
  return Cut(line.substr(p2));  // side by side: the rest of the line from the second on
}

int32_t NumberOf(std::string_view line) {
  size_t p1 = line.find(';');
  if (p1 == std::string_view::npos) return kNoNumberField;
  std::string digits(line.substr(0, std::min(p1, kNumberFieldWidth)));
  long long value = std::strtoll(digits.c_str(), nullptr, 10);
  return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

std::string ValueOf(std::string_view line) {
  size_t p1 = line.find(';');
  if (p1 == std::string_view::npos) return Cut(line);
  size_t p2 = line.find(';', p1 + 1);
  std::string_view rest = line.substr((p2 == std::string_view::npos ? p1 : p2) + 1);
  if (!rest.empty() && rest.back() == '\n' && rest.size() > 1) rest.remove_suffix(1);
  return Cut(rest);
}

ConvertedEntry ModelLookup(std::string_view raw, std::string_view section, std::string_view key,
                           int32_t number) {
  std::string text = TextModeBytes(raw);
  size_t pos = 0;
  for (;;) {
    std::string_view first = BeforeNul(NextLine(text, pos, kFirstLineLimit));
    std::string_view second_as_read = NextLine(text, pos, kSecondLineLimit);
    if (second_as_read.empty()) return ConvertedEntry{};
    std::string_view second = BeforeNul(second_as_read);
    ConvertedEntry record{NumberOf(second), BetweenFirstTwoSemicolons(first),
                          BetweenFirstTwoSemicolons(second), ValueOf(second)};
    if (record.section == section || record.key == key || record.number == number) return record;
  }
}

bool IsReset(const ConvertedEntry& entry) {
  return entry.number == 0 && entry.section.empty() && entry.key.empty() && entry.value.empty();
}

// Rules every field of any lookup keeps, whatever the file holds.
void CheckField(const std::string& field) {
  FUZZ_CHECK(field.size() <= kConvertedFieldWidth);
  FUZZ_CHECK(field.find('\r') == std::string::npos);  // dropped on reading
  FUZZ_CHECK(field.find('\0') == std::string::npos);  // ends a line's text
  size_t lf = field.find('\n');
  FUZZ_CHECK(lf == std::string::npos || lf + 1 == field.size());  // a line ends after it
}

void CheckLookup(std::string_view file, std::string_view section, std::string_view key,
                 int32_t number) {
  const ConvertedEntry entry =
      ConvertedSettingsFile::Read(ScratchPath()).Lookup(section, key, number);

  CheckField(entry.section);
  CheckField(entry.key);
  CheckField(entry.value);
  // A semicolon stays in a section or key only when the first two stand side by side.
  FUZZ_CHECK(entry.section.find(';') == std::string::npos || entry.section.front() == ';');
  FUZZ_CHECK(entry.key.find(';') == std::string::npos || entry.key.front() == ';');
  FUZZ_CHECK(IsReset(entry) || entry.section == section || entry.key == key ||
             entry.number == number);

  ConvertedEntry expected = ModelLookup(file, section, key, number);
  FUZZ_CHECK(entry.number == expected.number);
  FUZZ_CHECK(entry.section == expected.section);
  FUZZ_CHECK(entry.key == expected.key);
  FUZZ_CHECK(entry.value == expected.value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t header_end = std::min(input.find('\n'), input.size());
  std::string_view header = input.substr(0, header_end);
  std::string_view file = input.substr(std::min(header_end + 1, input.size()));

  size_t tab = std::min(header.find('\t'), header.size());
  std::string_view key = header.substr(0, tab);
  std::string_view rest = header.substr(std::min(tab + 1, header.size()));
  tab = std::min(rest.find('\t'), rest.size());
  std::string_view section = rest.substr(0, tab);
  std::string_view number_text = rest.substr(std::min(tab + 1, rest.size()));
  int32_t number = 0;
  std::from_chars(number_text.data(), number_text.data() + number_text.size(), number);

  WriteFile(ScratchPath(), file);
  // The login's lookups: empty section, number 0.
  CheckLookup(file, "", key, 0);
  CheckLookup(file, section, key, number);
  return 0;
}
