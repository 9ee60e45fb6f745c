#pragma once
// The comparison of row lines: whole lines under the ICU collation of the user's locale,
// letter case ignored, accents and punctuation counting. The bytes of the lines are never
// changed; lines in a single-byte character set are decoded for the comparison only.
//
// Threads: only the main thread reads the settings from the locale; every thread that
// compares builds its own collator from them.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

struct UCollator;
struct UConverter;

// The collation locale and the character set of the lines, read once from the locale of the
// process (LC_COLLATE, LC_CTYPE) on the main thread and handed to every collator.
struct CollationSettings {
  std::string icu_locale;  // "de_DE"; empty for the root collation (C, POSIX)
  std::string codeset;     // empty when the lines are UTF-8 (or ASCII)

  static CollationSettings FromProcessLocale();
};

// One instance serves one thread.
class LineCollator {
 public:
  // Throws std::runtime_error when ICU has no collator or converter for the settings.
  explicit LineCollator(const CollationSettings& settings);

  // Negative, zero or positive as line `a` sorts before, with or after line `b`.
  int Compare(std::string_view a, std::string_view b);
  // Writes up to `count` bytes of the start of the line's sort key to `out`; returns how
  // many (fewer when the key is shorter). Sort keys compare bytewise as Compare does.
  size_t SortKeyStart(std::string_view line, unsigned char* out, size_t count);

 private:
  struct CollatorCloser {
    void operator()(UCollator* collator) const;
  };
  struct ConverterCloser {
    void operator()(UConverter* converter) const;
  };
  void Decode(std::string_view line, std::u16string& out);

  std::unique_ptr<UCollator, CollatorCloser> collator_;
  // Null for UTF-8, which the collator reads directly.
  std::unique_ptr<UConverter, ConverterCloser> converter_;
  std::u16string a_;
  std::u16string b_;
};
