#pragma once
// Console texts are kept in the sources as UTF-8; the few with characters beyond
// ASCII are written in the character set of the user's locale.

#include <string>
#include <string_view>

// `utf8` in the character set of LC_CTYPE as currently set; unchanged under UTF-8
// or when the character set cannot represent it.
std::string LocaleText(std::string_view utf8);
