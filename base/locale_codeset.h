#pragma once
// The character set of the user's locale (LC_CTYPE) and the one rule for whether text in it
// reads as UTF-8: UTF-8 itself, and ASCII, which is a part of it. Under the C and POSIX
// locales (ASCII) the bytes beyond ASCII are therefore taken as UTF-8 too: they are
// collated as such and console texts are written in it, rather than all turned into
// one substitute character.

#include <string>
#include <string_view>

// nl_langinfo(CODESET) of the locale as currently set: "UTF-8", "ISO-8859-1",
// "ANSI_X3.4-1968" (ASCII); empty when the C library names none.
std::string LocaleCodeset();

bool ReadsAsUtf8(std::string_view codeset);
