// Fuzz target of the statement file's profile reader. The input's first line is the
// section, its second line the key, the rest the file's bytes. Besides the rules any value
// keeps, the lookup is checked against a plain model of the reader's conventions.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "settings/profile_file.h"

namespace {

// Takes the text up to the next line feed off the front of `input`.
std::string_view TakeLine(std::string_view& input) {
  size_t end = input.find('\n');
  std::string_view line = input.substr(0, end);
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return line;
}

std::string SwapLetterCase(std::string_view text) {
  std::string swapped(text);
  for (char& c : swapped) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return swapped;
}

std::string_view TrimBlanks(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && SwapLetterCase(a.substr(i, 1)) != b.substr(i, 1)) return false;
  }
  return true;
}

// The model: a UTF-8 byte-order mark at the start is skipped; a CR or an LF ends a line;
// the first section of the name counts, in it the first value line of the key; ';' starts
// a comment line; a value in matching quotes loses them; a value is kept whole.
std::string ModelValue(std::string_view content, std::string_view section, std::string_view key) {
  if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i <= content.size(); ++i) {
    if (i == content.size() || content[i] == '\r' || content[i] == '\n') {
      lines.push_back(TrimBlanks(content.substr(start, i - start)));
      start = i + 1;
    }
  }
  size_t line = 0;
  for (; line < lines.size(); ++line) {
    if (lines[line].empty() || lines[line].front() != '[') continue;
    std::string_view name = lines[line].substr(1);
    if (SameIgnoringCase(TrimBlanks(name.substr(0, name.find(']'))), section)) break;
  }
  for (++line; line < lines.size(); ++line) {
    std::string_view text = lines[line];
    if (!text.empty() && text.front() == '[') break;
    if (text.empty() || text.front() == ';') continue;
    size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    if (!SameIgnoringCase(TrimBlanks(text.substr(0, equals)), key)) continue;
    std::string_view value = TrimBlanks(text.substr(equals + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view section = TakeLine(input);
  std::string_view key = TakeLine(input);
  std::string_view content = input;

  ProfileSection parsed = ProfileSection::Parse(content, section);
  std::string value = parsed.Value(key);
  FUZZ_CHECK(value.find('\r') == std::string::npos);
  FUZZ_CHECK(value.find('\n') == std::string::npos);
  // Trimming and unquoting only ever shorten a run of the file's own bytes.
  FUZZ_CHECK(content.find(value) != std::string_view::npos);
  FUZZ_CHECK(parsed.Value(key) == value);
  FUZZ_CHECK(value == ModelValue(content, section, key));

  // Sections and keys are found without regard to letter case.
  FUZZ_CHECK(parsed.Value(SwapLetterCase(key)) == value);
  ProfileSection swapped = ProfileSection::Parse(content, SwapLetterCase(section));
  FUZZ_CHECK(swapped.Value(key) == value);
  return 0;
}
