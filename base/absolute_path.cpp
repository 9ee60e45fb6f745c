/*
 * Turns a relative path into one rooted at the working directory. Its leading "./", "..", "../"
 * and doubled slashes are folded against that directory one step at a time.
 */
#include "base/absolute_path.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

std::string AbsolutePath(std::string_view path) {
  if (path.empty() || path.front() == '/') return std::string(path);
  // Allocated to its length: a working directory may lie deeper than PATH_MAX.
  const std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
  if (cwd == nullptr) return std::string(path);
  std::string base = cwd.get();
  for (;;) {
    if (path == ".") {
      path = {};
    } else if (path == "..") {
      // A bare ".." becomes "../", so the next pass strips it like any other parent step.
      path = "../";
    } else if (path.starts_with("./")) {
      path.remove_prefix(2);
    } else if (path.starts_with("../")) {
      path.remove_prefix(3);
      const size_t slash = base.find_last_of('/');
      // Cutting at the last slash drops one component, and at the root the base stays "/": base
      // "/a" with "../../x" becomes "/", then "/", then "/x".
      base.resize(slash == 0 || slash == std::string::npos ? 1 : slash);
    } else if (path.starts_with("/")) {
      path.remove_prefix(1);  // the rest of a doubled slash
    } else {
      break;
    }
  }
  if (path.empty()) return base;
  return (base == "/" ? base : base + "/") + std::string(path);
}
