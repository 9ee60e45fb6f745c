/*
 * Builds SQL literals that carry any bytes to each engine by way of hex, the CRLF record form of a
 * field, a short size-and-offset report for unequal strings, and seeded long texts and byte
 * strings that repeat from run to run.
 */
#include "stored_values.h"

#include <random>
#include <vector>

// Each byte becomes two uppercase digits, high half first: 0xFF gives "FF", a NUL gives "00".
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 15]);
  }
  return hex;
}

std::string Unhex(const std::string& hex) {
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  // An odd last digit is dropped.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// Going through hex, quotes, backslashes and NULs need no escaping in the statement.
std::string TextLiteral(EngineDb::Engine engine, const std::string& text) {
  switch (engine) {
    case EngineDb::kSqlite: return "CAST(X'" + Hex(text) + "' AS TEXT)";
    case EngineDb::kPostgres: return "convert_from('\\x" + Hex(text) + "'::bytea, 'UTF8')";
    case EngineDb::kMariaDb: return "CONVERT(X'" + Hex(text) + "' USING utf8mb4)";
  }
  return "";
}

std::string BytesLiteral(EngineDb::Engine engine, const std::string& bytes) {
  return engine == EngineDb::kPostgres ? "'\\x" + Hex(bytes) + "'::bytea" : "X'" + Hex(bytes) + "'";
}

// "a\nb" gives "a\r\nb\r\n".
std::string Record(const std::string& line) {
  std::string record;
  for (char c : line) {
    if (c == '\n') record.push_back('\r');
    record.push_back(c);
  }
  return record + "\r\n";
}

// When one string is a prefix of the other, the byte named is the shorter one's size.
std::string FirstDifference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
         ", first difference at byte " + std::to_string(i);
}

std::string LongText(size_t size, unsigned seed) {
  static const std::vector<std::string> kPieces = {
      "a", "b", "Z", "0", "9", " ", "\"", ",", "\n", "\xC3\xA4", "\xC3\x9F", "\xE2\x82\xAC"};
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < size) {
    const std::string& piece = kPieces[random() % kPieces.size()];
    // A piece that would overshoot is replaced by "x", so the text is exactly `size` bytes and no
    // multibyte character is cut.
    text += text.size() + piece.size() <= size ? piece : "x";
  }
  return text;
}

std::string LongBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}
