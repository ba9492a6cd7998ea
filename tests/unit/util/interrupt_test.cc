#include "util/interrupt.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Restores the dispositions of SIGINT and SIGTERM and forgets the signal.
class InterruptTest : public testing::Test {
 protected:
  void SetUp() override {
    sigaction(SIGINT, nullptr, &saved_int_);
    sigaction(SIGTERM, nullptr, &saved_term_);
    clear_interrupt();
  }
  void TearDown() override {
    sigaction(SIGINT, &saved_int_, nullptr);
    sigaction(SIGTERM, &saved_term_, nullptr);
    clear_interrupt();
  }

  static void (*handler_of(int signal))(int) {
    struct sigaction current = {};
    sigaction(signal, nullptr, &current);
    return current.sa_handler;
  }

 private:
  struct sigaction saved_int_ = {};
  struct sigaction saved_term_ = {};
};

void count_call(void* arg) noexcept { ++*static_cast<int*>(arg); }

TEST_F(InterruptTest, FirstSignalIsRecordedAndRaisedAtTheNextCheck) {
  EXPECT_EQ(interrupt_signal(), 0);
  EXPECT_NO_THROW(check_interrupt());
  request_interrupt(SIGTERM);
  request_interrupt(SIGINT);  // A later one does not replace it.
  EXPECT_EQ(interrupt_signal(), SIGTERM);
  try {
    check_interrupt();
    ADD_FAILURE() << "no Interrupted raised";
  } catch (const Interrupted& e) {
    EXPECT_EQ(e.signal(), SIGTERM);
    EXPECT_EQ(e.unwritten(), "");
  }
  // Still set: every later safe point stops as well.
  EXPECT_THROW(check_interrupt(), Interrupted);
}

TEST_F(InterruptTest, RealSignalRunsTheStopsAndRestoresTheDefaultAction) {
  install_interrupt_handlers();
  int calls = 0;
  {
    const InterruptStop stop(count_call, &calls);
    ASSERT_EQ(raise(SIGINT), 0);
    EXPECT_EQ(interrupt_signal(), SIGINT);
    EXPECT_EQ(calls, 1);
    // A second SIGINT would end the process at once.
    EXPECT_EQ(handler_of(SIGINT), SIG_DFL);
    EXPECT_NE(handler_of(SIGTERM), SIG_DFL);
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_EQ(interrupt_signal(), SIGINT);
    EXPECT_EQ(calls, 2);
  }
  request_interrupt(SIGINT);  // The stop is gone with its object.
  EXPECT_EQ(calls, 2);
}

// A read that waits on a pipe ends with Interrupted when the signal comes,
// also on a thread that blocks the signals (no system call of its own is
// interrupted there), and at once when the signal came before the read.
TEST_F(InterruptTest, ReadThatWaitsEndsWithTheSignal) {
  install_interrupt_handlers();
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  char byte = 0;
  bool interrupted = false;
  std::thread reader;
  {
    const InterruptsBlocked blocked;
    reader = std::thread([&] {
      try {
        read_interruptible(ends[0], &byte, 1);
      } catch (const Interrupted& e) {
        interrupted = e.signal() == SIGTERM;
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // Let it wait.
  ASSERT_EQ(raise(SIGTERM), 0);
  reader.join();
  EXPECT_TRUE(interrupted);
  EXPECT_THROW(read_interruptible(ends[0], &byte, 1), Interrupted);

  // Without a signal it reads what the pipe holds, and its end.
  clear_interrupt();
  ASSERT_EQ(write(ends[1], "x", 1), 1);
  close(ends[1]);
  EXPECT_EQ(read_interruptible(ends[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'x');
  EXPECT_EQ(read_interruptible(ends[0], &byte, 1), 0);
  close(ends[0]);
}

TEST_F(InterruptTest, IgnoredSignalStaysIgnored) {
  signal(SIGINT, SIG_IGN);
  install_interrupt_handlers();
  EXPECT_EQ(handler_of(SIGINT), SIG_IGN);
  ASSERT_EQ(raise(SIGINT), 0);
  EXPECT_EQ(interrupt_signal(), 0);
}

TEST_F(InterruptTest, StopsBeyondTheSlotsAreLeftOut) {
  std::vector<int> calls(static_cast<size_t>(InterruptStop::kSlots) + 1, 0);
  std::vector<std::unique_ptr<InterruptStop>> stops;
  for (int& count : calls) stops.push_back(std::make_unique<InterruptStop>(count_call, &count));
  request_interrupt(SIGINT);
  for (size_t i = 0; i + 1 < calls.size(); ++i) EXPECT_EQ(calls[i], 1) << i;
  EXPECT_EQ(calls.back(), 0);
  // A slot that is free again takes the next stop.
  stops.front().reset();
  int late = 0;
  const InterruptStop again(count_call, &late);
  request_interrupt(SIGINT);
  EXPECT_EQ(late, 1);
}

TEST_F(InterruptTest, ThreadStartedWhileBlockedLeavesTheSignalsToOthers) {
  bool int_blocked = false;
  bool term_blocked = false;
  {
    const InterruptsBlocked blocked;
    std::thread([&] {
      sigset_t mask;
      pthread_sigmask(SIG_BLOCK, nullptr, &mask);
      int_blocked = sigismember(&mask, SIGINT) == 1;
      term_blocked = sigismember(&mask, SIGTERM) == 1;
    }).join();
  }
  EXPECT_TRUE(int_blocked);
  EXPECT_TRUE(term_blocked);
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  EXPECT_EQ(sigismember(&mask, SIGINT), 0);  // Unblocked again here.
}

}  // namespace
