/*
 * Copies the text, replacing each byte 0x00–0x1F and DEL with '?'.
 */
#include "app/one_line.h"

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text;
}
