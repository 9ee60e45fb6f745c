#include "settings/profile_file.h"

#include <fcntl.h>
#include <unistd.h>

#include "base/byte_order_mark.h"
#include "base/regular_file.h"
#include "base/unique_fd.h"
#include "settings/locale_case.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// The name of a section line "[name]", or false for any other line.
bool SectionName(std::string_view line, std::string_view& name) {
  if (line.empty() || line.front() != '[') return false;
  size_t close = line.find(']');
  name = Trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
  return true;
}

}  // namespace

ProfileSection ProfileSection::Load(const std::string& path, std::string_view section) {
  // Anything but a readable regular file (a directory, a FIFO, a socket, a device) reads as
  // a missing file. The open does not wait: without O_NONBLOCK a FIFO without a writer
  // would block it for ever; the descriptor's own type then decides.
  ProfileSection none;
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.valid()) {
    none.failure_ = ErrnoStatus(path, "open");
    return none;
  }
  if (!IsRegularFile(fd.get())) {
    none.failure_ = IoStatus::Refused(path, "open", IoRefusal::kNotRegularFile);
    return none;
  }
  std::string content;
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(fd.get(), buffer, sizeof buffer)) > 0)
    content.append(buffer, static_cast<size_t>(n));
  if (n < 0) {
    // Here a read error becomes the empty file: no section of a file read only in part is
    // used, and the failure says why none was found.
    none.failure_ = ErrnoStatus(path, "read");
    return none;
  }
  return Parse(content, section);
}

ProfileSection ProfileSection::Parse(std::string_view content, std::string_view section) {
  ProfileSection result;
  content = SkipByteOrderMark(content);
  bool inside = false;
  size_t pos = 0;
  while (pos < content.size()) {
    size_t end = content.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = content.size();
    std::string_view line = Trim(content.substr(pos, end - pos));
    pos = end + 1;
    std::string_view name;
    if (SectionName(line, name)) {
      if (inside) break;  // of a section given twice the first counts
      inside = EqualIgnoringLocaleCase(name, section);
      result.found_ = inside;
      continue;
    }
    if (!inside || line.empty() || line.front() == ';') continue;
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view key = Trim(line.substr(0, equals));
    std::string_view value = Unquote(Trim(line.substr(equals + 1)));
    result.entries_.emplace_back(key, value);
  }
  return result;
}

std::string ProfileSection::Value(std::string_view key) const {
  for (const auto& [k, v] : entries_) {
    if (EqualIgnoringLocaleCase(k, key)) return v;
  }
  return std::string();
}
