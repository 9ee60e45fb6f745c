/*
 * Builds one ICU collator per thread from settings read off the process locale, at secondary
 * strength with punctuation not ignorable. UTF-8 lines go straight to ICU's UTF-8 functions; for
 * another codeset a converter decodes each line into the UTF-16 buffers a_ and b_, which the
 * instance owns and reuses, so one instance serves one thread. SortKeyStart builds only the first
 * bytes of a sort key, part by part.
 */
#include "lines/line_collator.h"

#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/uiter.h>

#include <clocale>
#include <stdexcept>

#include "base/locale_codeset.h"

namespace {

// "de_DE.UTF-8@euro" -> "de_DE"; the C and POSIX locales take the root collation.
std::string IcuLocaleName(const char* posix_name) {
  std::string name = posix_name == nullptr ? "" : posix_name;
  // Cut at the first '.' or '@'; a name with neither stays whole, and a null locale name gives the
  // empty name.
  name = name.substr(0, name.find_first_of(".@"));
  if (name == "C" || name == "POSIX") return "";
  return name;
}

// Warnings are not failures; only an error is turned into an exception carrying ICU's error name.
void Check(UErrorCode status) {
  if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
}

}  // namespace

CollationSettings CollationSettings::FromProcessLocale() {
  CollationSettings settings;
  settings.icu_locale = IcuLocaleName(std::setlocale(LC_COLLATE, nullptr));
  const std::string codeset = LocaleCodeset();
  // Left empty for UTF-8, so the collator is built without a converter.
  if (!ReadsAsUtf8(codeset)) settings.codeset = codeset;
  return settings;
}

void LineCollator::CollatorCloser::operator()(UCollator* collator) const { ucol_close(collator); }

void LineCollator::ConverterCloser::operator()(UConverter* converter) const {
  ucnv_close(converter);
}

LineCollator::LineCollator(const CollationSettings& settings) {
  UErrorCode status = U_ZERO_ERROR;
  if (!settings.codeset.empty()) {
    converter_.reset(ucnv_open(settings.codeset.c_str(), &status));
    Check(status);
  }
  collator_.reset(ucol_open(settings.icu_locale.c_str(), &status));
  Check(status);
  // Secondary strength: base letters and accents count, letter case does not.
  ucol_setStrength(collator_.get(), UCOL_SECONDARY);
  // Spaces and punctuation take part in the comparison instead of being skipped.
  ucol_setAttribute(collator_.get(), UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
  Check(status);
}

void LineCollator::Decode(std::string_view line, std::u16string& out) {
  // Room for two UTF-16 units per input byte plus two. On a failed conversion the result is the
  // empty text, so such a line compares as empty.
  out.resize(line.size() * 2 + 2);
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(converter_.get(), out.data(), static_cast<int32_t>(out.size()),
                            line.data(), static_cast<int32_t>(line.size()), &status);
  out.resize(U_SUCCESS(status) ? static_cast<size_t>(n) : 0);
}

int LineCollator::Compare(std::string_view a, std::string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  if (!converter_) {
    return ucol_strcollUTF8(collator_.get(), a.data(), static_cast<int32_t>(a.size()), b.data(),
                            static_cast<int32_t>(b.size()), &status);
  }
  Decode(a, a_);
  Decode(b, b_);
  return ucol_strcoll(collator_.get(), a_.data(), static_cast<int32_t>(a_.size()), b_.data(),
                      static_cast<int32_t>(b_.size()));
}

size_t LineCollator::SortKeyStart(std::string_view line, unsigned char* out, size_t count) {
  UCharIterator iterator;
  if (!converter_) {
    uiter_setUTF8(&iterator, line.data(), static_cast<int32_t>(line.size()));
  } else {
    // The iterator reads a_ in place, so a_ must not change during this call.
    Decode(line, a_);
    uiter_setString(&iterator, a_.data(), static_cast<int32_t>(a_.size()));
  }
  // A zero state starts the sort key from its beginning; count bounds how many bytes are produced.
  uint32_t state[2] = {0, 0};
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = ucol_nextSortKeyPart(collator_.get(), &iterator, state, out,
                                   static_cast<int32_t>(count), &status);
  Check(status);
  return static_cast<size_t>(n);
}
