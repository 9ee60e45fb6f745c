#include "download/download_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr size_t kWriteChunk = 1 << 20;

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Appends the record of `line`: its line feeds as CR LF, and a CR LF behind it.
void AppendRecord(std::string_view line, std::vector<char>& chunk) {
  for (size_t lf = line.find('\n'); lf != std::string_view::npos; lf = line.find('\n')) {
    chunk.insert(chunk.end(), line.data(), line.data() + lf);
    chunk.push_back('\r');
    chunk.push_back('\n');
    line.remove_prefix(lf + 1);
  }
  chunk.insert(chunk.end(), line.begin(), line.end());
  chunk.push_back('\r');
  chunk.push_back('\n');
}

// Writes every record in the order of the lines, in large chunks.
bool WriteRecords(int fd, LineSource& lines) {
  std::vector<char> chunk;
  chunk.reserve(kWriteChunk);
  const bool all = lines.ForEachLine([&](std::string_view line) {
    AppendRecord(line, chunk);
    if (chunk.size() < kWriteChunk) return true;
    const bool written = WriteAll(fd, chunk.data(), chunk.size());
    chunk.clear();
    return written;
  });
  return all && WriteAll(fd, chunk.data(), chunk.size());
}

bool IsRegular(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Writes and closes `fd`; regular files are flushed to the disk before the close counts.
bool WriteAndClose(int fd, LineSource& lines) {
  bool ok = WriteRecords(fd, lines);
  if (ok && IsRegular(fd)) ok = ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

mode_t CreationMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The file that writing to `target` changes: a symbolic link is followed to its file.
// False for a link that points nowhere; opening it creates the file it names.
bool ResolveLink(const std::string& target, std::string& resolved) {
  resolved = target;
  struct stat st;
  if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
  char path[PATH_MAX];
  if (::realpath(target.c_str(), path) == nullptr) return false;
  resolved = path;
  return true;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void SyncDirectory(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool WriteInPlace(const std::string& target, LineSource& lines) {
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd >= 0 && WriteAndClose(fd, lines);
}

// Replaces the target through a temporary file renamed over it, so that the old content
// stays whole until the new one is complete on the disk. Targets that are not regular
// files (devices, pipes) and directories that take no new file are written in place.
bool Replace(const std::string& name, LineSource& lines) {
  if (name.empty()) return false;
  std::string target;
  if (!ResolveLink(name, target)) return WriteInPlace(name, lines);
  struct stat st;
  bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return WriteInPlace(target, lines);
  if (!exists && errno != ENOENT) return false;
  const std::string directory = DirectoryOf(target);
  // The temporary name stays within the file system's limit of 255 bytes per name.
  std::string temporary =
      directory + "/." + target.substr(target.find_last_of('/') + 1).substr(0, 200) + ".XXXXXX";
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    // Only a directory that takes no new file while the target itself may be written
    // leaves writing in place; any other failure keeps the old content untouched.
    if (errno == EACCES || errno == EPERM) return WriteInPlace(target, lines);
    return false;
  }
  // The new file takes the place of the old one with its owner and permission bits; an
  // owner that this user may not give away stays this user's.
  if (exists) (void)::fchown(fd, st.st_uid, st.st_gid);
  bool ok = ::fchmod(fd, exists ? (st.st_mode & 07777) : CreationMode()) == 0;
  if (ok) {
    ok = WriteAndClose(fd, lines);
  } else {
    ::close(fd);
  }
  if (ok) ok = ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  SyncDirectory(directory);
  return true;
}

// Appends to the target, creating it when missing; a failed write cuts the target back
// to its former length, or removes it when this run created it.
bool Append(const std::string& name, LineSource& lines) {
  // The file this run creates, to be removed again if writing fails; through a link that
  // points nowhere it is the file the link names.
  std::string created;
  int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) {
      char path[PATH_MAX];
      created = ::realpath(name.c_str(), path) != nullptr ? std::string(path) : name;
    }
  }
  if (fd < 0) return false;
  struct stat st;
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const off_t old_size = regular ? st.st_size : 0;
  bool ok = WriteRecords(fd, lines);
  if (ok && regular) ok = ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (!ok && !created.empty()) ::unlink(created.c_str());
  if (!ok && regular && created.empty()) (void)::truncate(name.c_str(), old_size);
  return ok;
}

}  // namespace

bool WriteDownloadFile(const std::string& target, WriteMode mode, LineSource& lines) {
  return mode == WriteMode::kReplace ? Replace(target, lines) : Append(target, lines);
}
