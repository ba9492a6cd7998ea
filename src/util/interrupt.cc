#include "util/interrupt.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace interrupt_detail {
std::atomic<int> g_signal{0};
}  // namespace interrupt_detail

namespace {

using interrupt_detail::g_signal;

// The registered stops; the handler reads them, so they must be lock-free.
std::atomic<const InterruptStop*> g_stops[InterruptStop::kSlots];
static_assert(std::atomic<const InterruptStop*>::is_always_lock_free,
              "a signal handler reads the stops");

constexpr int kSignals[] = {SIGINT, SIGTERM};

// The pipe whose write end the handler writes a byte to, and whose read end
// read_interruptible() watches beside its input; -1 before the handlers are
// installed. A byte stays until the process ends, so that every later wait
// ends at once too.
int g_wake_read = -1;
volatile sig_atomic_t g_wake_write = -1;

extern "C" void on_signal(int signal) {
  const int saved_errno = errno;
  request_interrupt(signal);
  if (g_wake_write >= 0) {
    const char byte = 0;
    // Nothing to do if it fails: the pipe is full, so a wait ends anyway.
    [[maybe_unused]] const ssize_t written = ::write(g_wake_write, &byte, 1);
  }
  errno = saved_errno;
}

sigset_t interrupt_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kSignals) sigaddset(&set, signal);
  return set;
}

}  // namespace

void install_interrupt_handlers() {
  if (g_wake_read < 0) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
      g_wake_read = ends[0];
      g_wake_write = ends[1];
    }
  }
  for (const int signal : kSignals) {
    struct sigaction current = {};
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action = {};
    action.sa_handler = on_signal;
    // The other signal waits while the handler runs; no SA_RESTART, so that
    // blocking reads return.
    action.sa_mask = interrupt_signals();
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigaction(signal, &action, nullptr);
  }
}

ssize_t read_interruptible(int fd, void* data, size_t size) {
  for (;;) {
    check_interrupt();
    pollfd watched[2] = {{fd, POLLIN, 0}, {g_wake_read, POLLIN, 0}};
    const int ready = ::poll(watched, g_wake_read >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno != EINTR) return -1;
    if (ready <= 0 || watched[0].revents == 0) continue;  // The check ends it.
    // Readable, at its end or failed: the read tells which. Should another
    // reader of a shared pipe have taken the bytes meanwhile, the read waits
    // as a plain one would, or, on a descriptor that does not block, the
    // wait begins again.
    const ssize_t n = ::read(fd, data, size);
    if (n >= 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) return n;
  }
}

void request_interrupt(int signal) {
  int none = 0;
  g_signal.compare_exchange_strong(none, signal);  // The first one stays.
  for (const std::atomic<const InterruptStop*>& slot : g_stops) {
    if (const InterruptStop* const stop = slot.load(std::memory_order_acquire)) stop->call();
  }
}

void clear_interrupt() {
  g_signal.store(0);
  char bytes[64];
  if (g_wake_read >= 0) {
    while (::read(g_wake_read, bytes, sizeof bytes) > 0) {
    }
  }
}

int die_of_signal(int signal) {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  return 128 + signal;
}

InterruptStop::InterruptStop(Function stop, void* arg) : stop_(stop), arg_(arg) {
  for (int i = 0; i < kSlots; ++i) {
    const InterruptStop* expected = nullptr;
    if (g_stops[i].compare_exchange_strong(expected, this, std::memory_order_release)) {
      slot_ = i;
      return;
    }
  }
}

InterruptStop::~InterruptStop() {
  if (slot_ >= 0) g_stops[slot_].store(nullptr, std::memory_order_release);
}

InterruptsBlocked::InterruptsBlocked() {
  const sigset_t set = interrupt_signals();
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

InterruptsBlocked::~InterruptsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
