#include "util/interrupt.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>

namespace interrupt_detail {
volatile sig_atomic_t g_signal = 0;
}  // namespace interrupt_detail

namespace {

using interrupt_detail::g_signal;

// The registered stops; the handler reads them, so they must be lock-free.
std::atomic<const InterruptStop*> g_stops[InterruptStop::kSlots];
static_assert(std::atomic<const InterruptStop*>::is_always_lock_free,
              "a signal handler reads the stops");

constexpr int kSignals[] = {SIGINT, SIGTERM};

extern "C" void on_signal(int signal) {
  const int saved_errno = errno;
  request_interrupt(signal);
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

void request_interrupt(int signal) {
  if (g_signal == 0) g_signal = signal;
  for (const std::atomic<const InterruptStop*>& slot : g_stops) {
    if (const InterruptStop* const stop = slot.load(std::memory_order_acquire)) stop->call();
  }
}

void clear_interrupt() { g_signal = 0; }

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
