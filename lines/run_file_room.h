#pragma once
// How many run files the sort may hold open at once. A run file has no name, so it lives
// only as long as its descriptor: every run file is open until the end of the run, and the
// process's limit on open files (RLIMIT_NOFILE) bounds how many there can be. Of the limit,
// the descriptors open besides the run files (the console, the driver's sockets and files)
// are taken off, and a reserve for what the run opens later (the download file, the new
// file beside it, their directory, a further socket of the driver). What is left is the
// room of the run files, a merge's new file included.
//
// When the run files held fill the room but the one a merge writes, or reach kMaxRunFiles,
// they are merged into one, which takes the place of the first: lines that compare equal
// keep their order, and the bytes of the output are those of a single merge.
//
// Threads: any; RunFileRoomNow counts the descriptors of the whole process (the sorting
// thread asks before each run file).

#include <cstddef>
#include <cstdint>

// Bounds the read buffers of the final merge, whatever the limit.
inline constexpr size_t kMaxRunFiles = 256;
inline constexpr size_t kDescriptorReserve = 8;

// The room for run files under a limit of `limit` descriptors, with `others` open besides
// the run files.
size_t RunFileRoom(uint64_t limit, size_t others);

// Whether `held` run files are to be merged into one now, with `room` for run files: when
// one more would leave (nearly) no room for a merge's new file, or there are kMaxRunFiles. Never
// fewer than two, and never more than the room allows beside the new file.
bool MergeRunFilesNow(size_t held, size_t room);

// Whether another run file may be made beside `held` ones. When not, and no merge could make
// room, the sort fails with EMFILE.
inline bool RoomForRunFile(size_t held, size_t room) { return held < room; }

// The room now, from the limit and the descriptors the process has open, `held` of them
// run files.
size_t RunFileRoomNow(size_t held);

// The soft limit on open files, as the process has it now.
uint64_t OpenFileLimit();
