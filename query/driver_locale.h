#pragma once
// Drivers convert numbers with the C library under the calling thread's locale, and some
// read a decimal text such as "25884.90" with the user's decimal comma, cutting it to
// 25884. Calls into a driver therefore run under the C locale's numeric conventions; the
// tool's own text forms take the user's conventions from ValueText.

#include <locale.h>

class DriverLocaleScope {
 public:
  DriverLocaleScope();
  ~DriverLocaleScope();
  DriverLocaleScope(const DriverLocaleScope&) = delete;
  DriverLocaleScope& operator=(const DriverLocaleScope&) = delete;

 private:
  locale_t previous_;
};
