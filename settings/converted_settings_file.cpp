#include "settings/converted_settings_file.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <memory>

#include "base/byte_order_mark.h"

namespace {

constexpr size_t kFirstLineLimit = 200;
constexpr size_t kSecondLineLimit = 400;
constexpr size_t kNumberFieldWidth = 11;
// A record whose second line holds no semicolon has no number field; it gets a number that
// no lookup of the login asks for, so a stray line never matches by its number.
constexpr int32_t kNoNumberField = -1;
// The stream reads through a buffer of the reader's own, which it wipes afterwards.
constexpr size_t kStreamBufferSize = 4096;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Reads the file as the platform's text mode does: carriage returns are dropped wherever
// they stand and a Ctrl-Z ends the file. A UTF-8 byte-order mark at the start, which
// editors often write, is skipped.
class TextModeReader {
 public:
  explicit TextModeReader(std::FILE* file) : file_(file) {
    for (size_t i = 0; i < kUtf8ByteOrderMark.size(); ++i) {
      int c = getc_unlocked(file_);
      if (c == EOF) break;
      pending_.push_back(static_cast<char>(c));
    }
    pending_ = std::string(SkipByteOrderMark(pending_));
  }

  // Like fgets with a buffer of `limit` bytes: at most limit - 1 characters, up to and
  // including a line feed. False when the end of the file came before any character.
  bool ReadLine(size_t limit, std::string& line) {
    line.clear();
    while (!at_end_ && line.size() + 1 < limit) {
      int c = Get();
      if (c == EOF || c == 0x1A) {
        at_end_ = true;
        break;
      }
      if (c == '\r') continue;
      line.push_back(static_cast<char>(c));
      if (c == '\n') break;
    }
    return !line.empty();
  }

 private:
  int Get() {
    if (pending_used_ < pending_.size())
      return static_cast<unsigned char>(pending_[pending_used_++]);
    return getc_unlocked(file_);
  }

  std::FILE* file_;
  // The bytes read at the start that are no byte-order mark.
  std::string pending_;
  size_t pending_used_ = 0;
  bool at_end_ = false;
};

// A NUL byte ends a line's text for all field rules.
std::string_view LineText(const std::string& line) {
  std::string_view text(line);
  size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

void CutToWidth(std::string& field) {
  if (field.size() > kConvertedFieldWidth) field.resize(kConvertedFieldWidth);
}

// Leading white space, an optional sign, then digits up to the first non-digit; no digits
// give 0. Values beyond the 32-bit range are clamped to its ends.
int32_t ParseDecimal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');  // at most 11 characters: no overflow
  }
  long long value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

void CutSection(std::string_view line, ConvertedEntry& entry) {
  int p1 = PosOfChar(line, ';', 1);
  int p2 = PosOfChar(line, ';', 2);
  CopyPart(line, p1 + 1, p2 - p1 - 1, entry.section);
}

void CutSecondLine(std::string_view line, ConvertedEntry& entry) {
  int p1 = PosOfChar(line, ';', 1);
  int p2 = PosOfChar(line, ';', 2);
  if (p1 < 0) {
    entry.number = kNoNumberField;
  } else {
    std::string number_text;
    CopyPart(line, 0, p1, number_text);
    if (number_text.size() > kNumberFieldWidth) number_text.resize(kNumberFieldWidth);
    entry.number = ParseDecimal(number_text);
  }
  CopyPart(line, p1 + 1, p2 - p1 - 1, entry.key);
  int f = PosOfChar(line, '\n', 1);
  if (f < 0) f = static_cast<int>(line.size());
  CopyPart(line, p2 + 1, p1 < 0 ? 0 : f - p2 - 1, entry.value);
}

}  // namespace

int PosOfChar(std::string_view line, char ch, int n) {
  int found = -1;
  int seen = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ch) {
      found = static_cast<int>(i);
      if (++seen == n) break;
    }
  }
  return found;
}

void CopyPart(std::string_view line, int from, int length, std::string& destination) {
  if (length < 0) return;
  size_t start = std::min(static_cast<size_t>(from), line.size());
  destination.assign(line.substr(start, length == 0 ? std::string_view::npos : length));
}

ConvertedSettingsFile ConvertedSettingsFile::Read(const std::string& path) {
  ConvertedSettingsFile file;
  std::unique_ptr<char[]> buffer(new char[kStreamBufferSize]);
  std::string first;
  std::string second;
  {
    std::unique_ptr<std::FILE, FileCloser> stream(std::fopen(path.c_str(), "rb"));
    if (!stream) {
      file.failure_ = ErrnoStatus(path, "open");
      return file;
    }
    if (struct stat st; ::fstat(::fileno(stream.get()), &st) == 0) file.mode_ = st.st_mode & 07777;
    std::setvbuf(stream.get(), buffer.get(), _IOFBF, kStreamBufferSize);
    TextModeReader reader(stream.get());
    // Lines never outgrow these buffers, so no reallocation leaves a part of one behind.
    first.reserve(kFirstLineLimit);
    second.reserve(kSecondLineLimit);
    for (;;) {
      reader.ReadLine(kFirstLineLimit, first);
      if (!reader.ReadLine(kSecondLineLimit, second)) break;
      // Filled in place: no moved-from copy of a value stays behind.
      ConvertedEntry& entry = file.records_.emplace_back();
      CutSection(LineText(first), entry);
      CutSecondLine(LineText(second), entry);
      CutToWidth(entry.section);
      CutToWidth(entry.key);
      CutToWidth(entry.value);
    }
    // A read error ends the lines like the end of the file. Here it becomes "empty": the
    // records read before it are dropped, so that no value of a file read only in part is
    // used, and the failure tells the run why every value is missing.
    if (std::ferror(stream.get())) {
      file.failure_ = ErrnoStatus(path, "read");
      file.WipeRecords();
    }
  }
  WipeText(first);
  WipeText(second);
  WipeBytes(buffer.get(), kStreamBufferSize);
  return file;
}

ConvertedSettingsFile::~ConvertedSettingsFile() { WipeRecords(); }

void ConvertedSettingsFile::WipeRecords() {
  for (ConvertedEntry& entry : records_) {
    WipeText(entry.section);
    WipeText(entry.key);
    WipeText(entry.value);
  }
  records_.clear();
}

const ConvertedEntry& ConvertedSettingsFile::Lookup(std::string_view section, std::string_view key,
                                                    int32_t number) const {
  static const ConvertedEntry kResetEntry;
  for (const ConvertedEntry& entry : records_) {
    if (entry.section == section || entry.key == key || entry.number == number) return entry;
  }
  return kResetEntry;
}
