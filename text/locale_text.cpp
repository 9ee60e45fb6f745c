/*
 * Converts UTF-8 text into the locale's character set with iconv, returning the input unchanged
 * when the locale reads UTF-8, no converter opens or the conversion fails.
 */
#include "text/locale_text.h"

#include <iconv.h>

#include "base/locale_codeset.h"

std::string LocaleText(std::string_view utf8) {
  const std::string codeset = LocaleCodeset();
  if (ReadsAsUtf8(codeset)) return std::string(utf8);
  iconv_t cd = iconv_open(codeset.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(utf8);
  std::string out(utf8.size() * 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  char* dst = out.data();
  size_t out_left = out.size();
  size_t rc = iconv(cd, &in, &in_left, &dst, &out_left);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return std::string(utf8);
  // out_left counts the unused tail of the buffer, so this keeps only the bytes iconv wrote.
  out.resize(out.size() - out_left);
  return out;
}
