#include "lines/run_file_room.h"

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>

namespace {

// The descriptors the process has open; a few when /proc cannot tell.
size_t OpenDescriptors() {
  DIR* fds = ::opendir("/proc/self/fd");
  if (fds == nullptr) return 3;
  size_t count = 0;
  while (const dirent* entry = ::readdir(fds)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(fds);
  // The listing's own descriptor.
  return count > 0 ? count - 1 : 0;
}

}  // namespace

size_t RunFileRoom(uint64_t limit, size_t others) {
  const uint64_t taken = uint64_t{others} + kDescriptorReserve;
  return limit > taken ? static_cast<size_t>(std::min<uint64_t>(limit - taken, SIZE_MAX)) : 0;
}

bool MergeRunFilesNow(size_t held, size_t room) {
  // A merge of `held` files writes one more.
  if (held < 2 || held + 1 > room) return false;
  // One short of that already, so that a descriptor that another thread opens meanwhile
  // does not take the merge's last chance.
  return held >= kMaxRunFiles || held + 2 >= room;
}

uint64_t OpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return UINT64_MAX;
  }
  return limit.rlim_cur;
}

size_t RunFileRoomNow(size_t held) {
  const size_t open = OpenDescriptors();
  return RunFileRoom(OpenFileLimit(), open > held ? open - held : 0);
}
