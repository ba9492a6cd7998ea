// Ctrl-C (SIGINT) and SIGTERM: a run that receives one ends cleanly.
//
// install_interrupt_handlers() makes the first such signal do only what is
// safe inside a signal handler: it records the signal, and it calls every
// registered InterruptStop, which asks the database engine to stop the
// statement that runs (SQLite's interrupt, PostgreSQL's cancel request).
// The disposition of that signal is then back to its default, so a second
// one ends the process at once. The handlers do not restart interrupted
// system calls, and they wake read_interruptible(): a read that waits on a
// pipe or a terminal ends with Interrupted, also when the signal arrived just
// before it began to wait.
//
// Everything else happens on the program's own path: long loops and failed
// statements call check_interrupt() at safe points, which raises
// Interrupted. Interrupted is no std::runtime_error, so that no handler of
// ordinary failures takes it for one; destructors on its way (temporary
// files, transactions, connections) clean up as for any failure, and the
// driver's main reports it and ends the process by the same signal (exit
// status 128 + the signal's number as a shell sees it: 130 for SIGINT, 143
// for SIGTERM).
//
// The handlers run on the main thread: a thread the program starts is to
// start inside an InterruptsBlocked scope.
#ifndef ZARQUEL_UTIL_INTERRUPT_H_
#define ZARQUEL_UTIL_INTERRUPT_H_

#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <exception>
#include <string>
#include <utility>

// Raised at a safe point once SIGINT or SIGTERM arrived. A caller that knows
// what the run was making raises it again with that named, for the message
// "Interrupted: <unwritten> not written".
class Interrupted final : public std::exception {
 public:
  explicit Interrupted(int signal, std::string unwritten = "")
      : signal_(signal), unwritten_(std::move(unwritten)) {}
  const char* what() const noexcept override { return "Interrupted"; }
  // The signal that arrived first.
  int signal() const { return signal_; }
  // What is left unwritten ("paper.tex", "table \"speed\""); empty when
  // not known.
  const std::string& unwritten() const { return unwritten_; }

 private:
  int signal_;
  std::string unwritten_;
};

// Installs the handlers of SIGINT and SIGTERM described above. A signal that
// the process ignores (as a background job of a non-interactive shell
// ignores SIGINT) stays ignored.
void install_interrupt_handlers();

namespace interrupt_detail {
// The signal recorded, read at every safe point (on any thread); lock-free,
// so that the handler may write it.
extern std::atomic<int> g_signal;
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler writes the signal");
}  // namespace interrupt_detail

// The first SIGINT or SIGTERM that arrived, or 0.
inline int interrupt_signal() { return interrupt_detail::g_signal.load(); }

// Raises Interrupted once a signal arrived.
inline void check_interrupt() {
  const int signal = interrupt_signal();
  if (signal != 0) throw Interrupted(signal);
}

// Reads up to `size` bytes of `fd` into `data`, as ::read() does (the count,
// 0 at the end, or -1 with errno), but raises Interrupted once SIGINT or
// SIGTERM arrived, before or while it waits for the bytes: the wait watches
// the input and a wake-up that the handlers installed above give, so that no
// signal slips in between the last check and the wait. For inputs that may
// block (pipes, terminals, sockets); a regular file is read at once. Any
// thread may call it: the wake-up reaches a thread that blocks the signals.
ssize_t read_interruptible(int fd, void* data, size_t size);

// What a signal handler does, callable without one (for tests): records
// `signal` unless one is recorded already and calls every InterruptStop.
void request_interrupt(int signal);

// Forgets the signal recorded, and the wake-up it gave (for tests).
void clear_interrupt();

// Ends the process as the signal `signal` would have, once the caller has
// cleaned up; returns (with 128 + signal as the status to exit with) only
// where the signal cannot end it.
int die_of_signal(int signal);

// While it lives, `stop(arg)` is called when a signal arrives. `stop` must
// be async-signal-safe and may not fail. At most kSlots of them at a time;
// one more is not registered (the safe points still stop the run). Made
// and destroyed on the main thread.
class InterruptStop {
 public:
  using Function = void (*)(void* arg) noexcept;
  static constexpr int kSlots = 4;

  InterruptStop(Function stop, void* arg);
  ~InterruptStop();
  InterruptStop(const InterruptStop&) = delete;
  InterruptStop& operator=(const InterruptStop&) = delete;

  void call() const noexcept { stop_(arg_); }

 private:
  const Function stop_;
  void* const arg_;
  int slot_ = -1;
};

// Blocks SIGINT and SIGTERM on the calling thread while it lives; a thread
// started meanwhile keeps them blocked, so that they reach the main thread.
class InterruptsBlocked {
 public:
  InterruptsBlocked();
  ~InterruptsBlocked();
  InterruptsBlocked(const InterruptsBlocked&) = delete;
  InterruptsBlocked& operator=(const InterruptsBlocked&) = delete;

 private:
  sigset_t previous_;
};

#endif  // ZARQUEL_UTIL_INTERRUPT_H_
