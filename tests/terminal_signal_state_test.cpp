// What the signal handlers share with the program: stops and continues kept
// in their order, the hand-back's bytes never read half-written by a handler
// that interrupts their update, and the session's handlers reporting the
// last of a stop and a continue.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "terminal/signal_state.h"
#include "terminal/terminal_session.h"

namespace guess {
namespace {

using signal_state::JobOrder;
using Last = JobOrder::Last;

TEST(JobOrder, TheLastOfStopsAndContinuesWins) {
  struct Case {
    const char* what;
    std::vector<bool> stops;  // true: a stop, false: a continue, in the order they came
    Last last;
  };
  std::vector<bool> storm;
  for (int i = 0; i < 200; ++i) storm.insert(storm.end(), {true, false});
  const Case cases[] = {
      {"nothing", {}, Last::none},
      {"a stop", {true}, Last::stop},
      {"a continue", {false}, Last::resume},
      {"a stop, then its continue", {true, false}, Last::resume},
      {"a continue, then a stop", {false, true}, Last::stop},
      {"stops and continues ending with a stop", {true, true, false, true}, Last::stop},
      {"200 pairs ending with a continue", storm, Last::resume},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JobOrder order;
    for (bool stop : c.stops) order.note(stop);
    EXPECT_EQ(order.pending(), c.last != Last::none);
    EXPECT_EQ(order.stop_pending(), c.last == Last::stop) << "a write waits on only a stop that still holds";
    EXPECT_EQ(order.take(), c.last);
    EXPECT_EQ(order.take(), Last::none) << "each reported once";
    EXPECT_FALSE(order.pending());
    EXPECT_FALSE(order.stop_pending());
    EXPECT_EQ(order.last_is_stop(), c.last == Last::stop) << "the last one is still known after the take";
  }
}

TEST(JobOrder, OneThatComesAfterATakeIsReportedByTheNext) {
  JobOrder order;
  order.note(true);
  ASSERT_EQ(order.take(), Last::stop);
  order.note(false);
  EXPECT_TRUE(order.pending());
  EXPECT_FALSE(order.last_is_stop()) << "a stop taken and then continued is not to be acted on";
  EXPECT_EQ(order.take(), Last::resume);
  order.note(true);
  EXPECT_TRUE(order.stop_pending());
}

// A handler that reads the published bytes at random moments of their
// updates: it must always find one whole version.
signal_state::HandBackBytes g_bytes;
std::atomic<int> g_reads{0}, g_torn{0};

extern "C" void read_published(int) {
  const std::string_view b = g_bytes.bytes();
  g_reads.fetch_add(1);
  const bool whole = (b.size() == 300 && b.find_first_not_of('a') == std::string_view::npos) ||
                     (b.size() == 200 && b.find_first_not_of('b') == std::string_view::npos) || b.empty();
  if (!whole) g_torn.fetch_add(1);
}

TEST(HandBackBytes, AHandlerNeverReadsAHalfWrittenVersion) {
  struct sigaction sa{}, before{};
  sa.sa_handler = read_published;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ASSERT_EQ(sigaction(SIGALRM, &sa, &before), 0);
  itimerval every{{0, 50}, {0, 50}}, off{};
  ASSERT_EQ(setitimer(ITIMER_REAL, &every, nullptr), 0);
  const std::string a(300, 'a'), b(200, 'b');
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  for (int i = 0; std::chrono::steady_clock::now() < end || g_reads.load() < 100; ++i) {
    // In pieces, as the session stores its bytes.
    if (i % 2 == 0) {
      g_bytes.publish({std::string_view(a).substr(0, 100), std::string_view(a).substr(100)});
    } else {
      g_bytes.publish({std::string_view(b).substr(0, 50), std::string_view(b).substr(50)});
    }
  }
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &before, nullptr);
  EXPECT_GE(g_reads.load(), 100);
  EXPECT_EQ(g_torn.load(), 0) << "of " << g_reads.load() << " reads";
}

// The session's own handlers, signals raised in a child: a stop and then a
// continue report the continue alone, the other order the stop alone.
TEST(TerminalSessionSignals, TheLastOfAStopAndAContinueIsReported) {
  struct Case {
    std::vector<int> raised;
    bool stop, resume;
  };
  const Case cases[] = {
      {{SIGTSTP}, true, false},
      {{SIGTSTP, SIGCONT}, false, true},
      {{SIGCONT, SIGTSTP}, true, false},
      {{SIGTSTP, SIGCONT, SIGTSTP, SIGCONT}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.raised));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int failed = 0;
      {
        TerminalSession session;
        for (int sig : c.raised) raise(sig);  // each handler has run when raise returns
        const bool pending = session.signals_pending();
        const TerminalSession::Signals s = session.take_signals();
        failed = !pending ? 1 : s.stop != c.stop || s.resume != c.resume ? 2 : session.signals_pending() ? 3 : 0;
      }
      _exit(failed);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the check that failed";
  }
}

}  // namespace
}  // namespace guess
