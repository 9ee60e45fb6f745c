#pragma once
// Writing a whole buffer to a descriptor. A write that a signal interrupted (EINTR) or cut
// short is carried on with the rest, so that a signal handler installed without SA_RESTART
// loses no bytes; the caller may take that moment to give up instead.

#include <unistd.h>

#include <cerrno>
#include <cstddef>

// Writes the `size` bytes at `data` to `fd`. After every write that a signal interrupted or
// ended early, `give_up()` is asked: true ends the write there, with ECANCELED. Returns 0,
// or the errno of the write that failed; a write that takes no byte counts as ENOSPC. Calls
// nothing but write(2) and `give_up`, so it may run in a signal handler.
template <typename GiveUp>
int WriteAll(int fd, const void* data, size_t size, GiveUp give_up) {
  const char* next = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, next, size);
    if (n < 0) {
      if (errno != EINTR) return errno;
      if (give_up()) return ECANCELED;
      continue;
    }
    if (n == 0) return ENOSPC;
    next += n;
    size -= static_cast<size_t>(n);
    if (size > 0 && give_up()) return ECANCELED;
  }
  return 0;
}

inline int WriteAll(int fd, const void* data, size_t size) {
  return WriteAll(fd, data, size, [] { return false; });
}
