#pragma once
// Values written into a database byte for byte, and read back as the database holds them:
// literals that no session setting changes (hexadecimal), the hexadecimal digits that the
// engines' clients give, and the record that a line becomes in the download file.

#include <cstddef>
#include <string>

#include "harness.h"

// Upper-case hexadecimal digits of `bytes`, and the bytes of such digits.
std::string Hex(const std::string& bytes);
std::string Unhex(const std::string& hex);

// An SQL expression for the text that the UTF-8 `text` spells, and for `bytes` as a binary
// value, whatever the session's settings (backslashes, sql_mode).
std::string TextLiteral(EngineDb::Engine engine, const std::string& text);
std::string BytesLiteral(EngineDb::Engine engine, const std::string& bytes);

// A text of `size` bytes in UTF-8 with characters of one to three bytes, quotes, commas and
// line feeds among them; `size` bytes of every value, NUL, CR and LF among them.
std::string LongText(size_t size, unsigned seed);
std::string LongBytes(size_t size, unsigned seed);

// The record of a line in the download file: its line feeds as CR LF, and CR LF behind it.
std::string Record(const std::string& line);

// Where two long texts first differ, for a readable failure.
std::string FirstDifference(const std::string& a, const std::string& b);
