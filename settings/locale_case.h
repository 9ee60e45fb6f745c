#pragma once
// Letter case of section and key names under the user's character set (LC_CTYPE): in a
// single-byte code page each byte is upper-cased by the C library (toupper), in a multi-byte
// one such as UTF-8 each character (mbrtowc, towupper). The ASCII letters a to z always fold
// to A to Z alone, as in every locale's names of the statement file, and a byte that is no
// character of the set stands for itself.

#include <string_view>

bool EqualIgnoringLocaleCase(std::string_view a, std::string_view b);
