// Writing a whole buffer: a write that a signal interrupts, with EINTR or after a part of
// its bytes, goes on with the rest unless the caller gives up; a failed write says why.

#include "base/write_all.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

namespace {

extern "C" void Ignore(int) {}

// A pipe, and SIGUSR1 caught without SA_RESTART, so that it interrupts a blocked write.
class PipeTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    struct sigaction action {};
    action.sa_handler = Ignore;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous_), 0);
  }
  void TearDown() override {
    sigaction(SIGUSR1, &previous_, nullptr);
    CloseReader();
    if (fds_[1] >= 0) close(fds_[1]);
  }
  void CloseReader() {
    if (fds_[0] >= 0) close(fds_[0]);
    fds_[0] = -1;
  }

  int fds_[2] = {-1, -1};
  struct sigaction previous_ {};
};

// 4 MiB through a pipe of 64 KiB that is read slowly while signals keep interrupting the
// writer: every byte arrives, in order.
TEST_F(PipeTest, InterruptedWritesGoOnWithTheRest) {
  std::string data(4 << 20, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 % 251);
  std::atomic<int> asked = 0;
  int result = -1;
  std::atomic<bool> done = false;
  std::thread writer([&] {
    result = WriteAll(fds_[1], data.data(), data.size(), [&] {
      ++asked;
      return false;
    });
    done = true;
  });
  std::string received;
  char buffer[16384];
  while (received.size() < data.size()) {
    pthread_kill(writer.native_handle(), SIGUSR1);
    const ssize_t n = read(fds_[0], buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    received.append(buffer, static_cast<size_t>(n));
  }
  while (!done) {
    pthread_kill(writer.native_handle(), SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  writer.join();
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(received == data);
  EXPECT_GT(asked, 0) << "no write was interrupted";
}

// A write that waits for its reader ends at the signal when the caller gives up.
TEST_F(PipeTest, GivingUpEndsAWaitingWrite) {
  std::string data(1 << 20, 'x');
  std::atomic<bool> done = false;
  int result = -1;
  std::thread writer([&] {
    result = WriteAll(fds_[1], data.data(), data.size(), [] { return true; });
    done = true;
  });
  while (!done) {
    pthread_kill(writer.native_handle(), SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  writer.join();
  EXPECT_EQ(result, ECANCELED);
}

TEST_F(PipeTest, FailedWriteGivesItsErrno) {
  struct sigaction ignore_pipe {};
  ignore_pipe.sa_handler = SIG_IGN;
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGPIPE, &ignore_pipe, &previous), 0);
  CloseReader();
  EXPECT_EQ(WriteAll(fds_[1], "abc", 3), EPIPE);
  sigaction(SIGPIPE, &previous, nullptr);
  EXPECT_EQ(WriteAll(-1, "abc", 3), EBADF);
}

}  // namespace
