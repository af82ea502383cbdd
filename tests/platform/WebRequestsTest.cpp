/*
 * Runs the desktop web service against local servers that answer, stay silent or hold back, and
 * checks that callbacks wait for the pump and run on the thread that pumps. Most tests pass Get a
 * callback from Record, which copies the result into a local Outcome, then pump until the call
 * counts show that everything arrived, and only then read the copies. Servers are declared ahead
 * of the service that uses them, so the service is destroyed first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include "LocalHttpServer.h"
#include "engine/core/Log.h"
#include "platform/Platform.h"
#include "platform/desktop/DesktopWebRequests.h"

namespace df {
namespace {

using test::LocalHttpServer;
using namespace std::chrono_literals;

// Pumps like the main loop until `done` holds or 10 s pass.
template <typename Pred>
bool PumpUntil(IWebRequests& web, Pred done) {
  auto deadline = std::chrono::steady_clock::now() + 10s;
  // The condition is tested before the clock, so an answer delivered by the last Poll still counts
  // even if the deadline has passed meanwhile.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    web.Poll();
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// The result stays empty until the callback has run, so tests assert on the call count before
// dereferencing it. Counting calls, rather than keeping a flag, makes a second delivery visible.
struct Outcome {
  std::optional<WebResult> result;
  int calls = 0;
  std::thread::id thread;
};

IWebRequests::Callback Record(Outcome& o) {
  // Holds a reference, so the Outcome must stay at its address and outlive any callback that can
  // still run.
  return [&o](const WebResult& r) {
    o.result = r;
    ++o.calls;
    o.thread = std::this_thread::get_id();
  };
}

TEST(WebRequests, AnswerArrivesOnlyInPollOnTheCallingThread) {
  LocalHttpServer server(LocalHttpServer::Mode::Answer, LocalHttpServer::OkResponse("pong"));
  DesktopWebRequests web;
  Outcome o;
  web.Get(server.Url("/probe"), 5, Record(o));

  // Finished in the background, but nothing runs until the main loop pumps.
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (web.ReadyCount() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
  // One finished request with no call yet proves that the callback is being held back, not merely
  // late. It also stops the test if the wait above ran out.
  ASSERT_EQ(web.ReadyCount(), 1u);
  EXPECT_EQ(o.calls, 0);

  web.Poll();
  ASSERT_EQ(o.calls, 1);
  EXPECT_EQ(o.thread, std::this_thread::get_id());
  EXPECT_TRUE(o.result->ok);
  EXPECT_EQ(o.result->httpStatus, 200);
  EXPECT_EQ(o.result->body, "pong");
  EXPECT_EQ(o.result->error, "");

  web.Poll();
  EXPECT_EQ(o.calls, 1) << "a callback runs once";
  EXPECT_EQ(web.PendingCount(), 0u);
}

TEST(WebRequests, GetReturnsBeforeTheServerAnswers) {
  LocalHttpServer server(LocalHttpServer::Mode::Gated);
  DesktopWebRequests web;
  Outcome o;
  web.Get(server.Url(), 10, Record(o));
  // Had Get waited for the answer, the server would have given up on its gate by now.
  server.Release();
  ASSERT_TRUE(PumpUntil(web, [&] { return o.calls > 0; }));
  // The thread that calls Get also opens the gate, so a blocking Get could never receive an answer
  // sent after the release.
  EXPECT_TRUE(server.AnsweredAfterRelease());
  EXPECT_TRUE(o.result->ok);
}

struct FailureCase {
  const char* name;
  int status;          // HTTP status the case should report
  const char* error;   // text the error must contain
};

TEST(WebRequests, FailuresAreReportedNotThrown) {
  LocalHttpServer missing(LocalHttpServer::Mode::Answer, LocalHttpServer::Response(404, "Not Found", "nope"));
  LocalHttpServer silent(LocalHttpServer::Mode::Silent);
  const std::string closed = "http://127.0.0.1:" + std::to_string(LocalHttpServer::ClosedPort()) + "/";

  struct Case {
    FailureCase expect;
    std::string url;
    double timeout;
  };
  const std::vector<Case> cases = {
      {{"http error status", 404, "HTTP 404"}, missing.Url(), 5},
      {{"server never answers", 0, "Timeout"}, silent.Url(), 0.3},
      {{"nothing listens", 0, "connect"}, closed, 5},
      {{"not a web scheme", 0, ""}, "file:///etc/hostname", 5},
      {{"empty url", 0, ""}, "", 5},
  };

  DesktopWebRequests web;
  // Sized once, before Record takes references to the elements; growing the vector later would
  // leave them dangling.
  std::vector<Outcome> outcomes(cases.size());
  for (size_t i = 0; i < cases.size(); ++i) web.Get(cases[i].url, cases[i].timeout, Record(outcomes[i]));
  ASSERT_TRUE(PumpUntil(web, [&] {
    for (auto& o : outcomes)
      if (o.calls == 0) return false;
    return true;
  }));

  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].expect.name);
    const auto& r = *outcomes[i].result;
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.httpStatus, cases[i].expect.status);
    EXPECT_FALSE(r.error.empty());
    // An empty expected text is found in any string, so for the last two cases only the non-empty
    // check above has force.
    EXPECT_NE(r.error.find(cases[i].expect.error), std::string::npos) << r.error;
  }
  // Index 0 is the 404 case, so the order of the table matters here.
  EXPECT_EQ(outcomes[0].result->body, "nope") << "the body of an error answer is kept";
}

TEST(WebRequests, TimeoutsOutOfRangeMeanNoLimit) {
  LocalHttpServer server(LocalHttpServer::Mode::Answer);
  // Values that break a plain conversion to a whole number of milliseconds: 1e300 s is 1e303 ms,
  // far beyond 64 bits, and NaN makes every ordered comparison false.
  const double timeouts[] = {1e300, std::numeric_limits<double>::infinity(), std::nan(""), -1, 0};
  DesktopWebRequests web;
  std::vector<Outcome> outcomes(std::size(timeouts));
  for (size_t i = 0; i < outcomes.size(); ++i) web.Get(server.Url(), timeouts[i], Record(outcomes[i]));
  ASSERT_TRUE(PumpUntil(web, [&] {
    for (auto& o : outcomes)
      if (o.calls == 0) return false;
    return true;
  }));
  for (size_t i = 0; i < outcomes.size(); ++i) EXPECT_TRUE(outcomes[i].result->ok) << "timeout " << timeouts[i];
}

TEST(WebRequests, SlowRequestDoesNotHoldUpLaterOnes) {
  LocalHttpServer silent(LocalHttpServer::Mode::Silent);
  LocalHttpServer fast(LocalHttpServer::Mode::Answer);
  DesktopWebRequests web;
  std::vector<std::string> order;
  // Started first and ended only by its 1 s timeout. If requests ran one after another, the order
  // would be slow, fast.
  web.Get(silent.Url(), 1, [&](const WebResult&) { order.push_back("slow"); });
  web.Get(fast.Url(), 5, [&](const WebResult&) { order.push_back("fast"); });
  ASSERT_TRUE(PumpUntil(web, [&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<std::string>{"fast", "slow"}));
}

TEST(WebRequests, CallbackMayStartAnotherRequest) {
  LocalHttpServer server(LocalHttpServer::Mode::Answer);
  DesktopWebRequests web;
  int done = 0;
  web.Get(server.Url(), 5, [&](const WebResult&) {
    ++done;
    // The outer callback adds 1 and the inner adds 10 on success, giving 11. A failed inner
    // request gives 101, which also ends the wait, so the exact check below reports it without a
    // timeout.
    web.Get(server.Url(), 5, [&](const WebResult& r) { done += r.ok ? 10 : 100; });
  });
  ASSERT_TRUE(PumpUntil(web, [&] { return done >= 11; }));
  EXPECT_EQ(done, 11);
  EXPECT_EQ(server.RequestCount(), 2);
}

TEST(WebRequests, DestroyingWithRequestInFlightDropsItsCallback) {
  LocalHttpServer silent(LocalHttpServer::Mode::Silent);
  Outcome o;
  {
    // The inner scope destroys the service while the Outcome is still alive, so a callback fired
    // during shutdown would be counted.
    DesktopWebRequests web;
    web.Get(silent.Url(), 0, Record(o));  // no time limit: only the shutdown can end it
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(o.calls, 0);
}

// Looks through the files Linux lists as mapped into this process. Where that list cannot be
// opened, the answer is false.
bool CurlMapped() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find("/libcurl") != std::string::npos) return true;
  return false;
}

TEST(WebRequests, TheLibraryComesWithTheFirstRequest) {
  if (CurlMapped()) GTEST_SKIP() << "an earlier test in this process loaded libcurl (ctest runs each test alone)";
  LocalHttpServer server(LocalHttpServer::Mode::Answer, LocalHttpServer::OkResponse("first"));
  DesktopWebRequests web;
  EXPECT_FALSE(CurlMapped()) << "made without a request, the service loads nothing";
  Outcome o;
  web.Get(server.Url("/first"), 5, Record(o));
  // Checked before any Poll: the library is already loaded when Get returns.
  EXPECT_TRUE(CurlMapped());
  ASSERT_TRUE(PumpUntil(web, [&] { return o.calls > 0; }));
  EXPECT_TRUE(o.result->ok) << o.result->error;
  EXPECT_EQ(o.result->body, "first");
}

TEST(WebRequests, WithoutTheLibraryEveryRequestFailsInPollAndTheReasonIsLoggedOnce) {
  LogCapture log;
  DesktopWebRequests web("libdoodlefix-no-such-curl.so.4");
  Outcome first, second;
  web.Get("http://127.0.0.1:1/", 5, Record(first));
  EXPECT_EQ(first.calls, 0) << "the callback waits for Poll, as with any failure";
  web.Get("http://127.0.0.1:1/again", 5, Record(second));
  EXPECT_EQ(web.PendingCount(), 2u);
  // A single Poll must deliver both failures.
  web.Poll();
  ASSERT_EQ(first.calls, 1);
  ASSERT_EQ(second.calls, 1);
  for (const Outcome* o : {&first, &second}) {
    EXPECT_FALSE(o->result->ok);
    EXPECT_EQ(o->result->httpStatus, 0);
    EXPECT_NE(o->result->error.find("libdoodlefix-no-such-curl.so.4"), std::string::npos) << o->result->error;
  }
  EXPECT_EQ(web.PendingCount(), 0u);
  // Two failed requests, one logged error.
  EXPECT_EQ(log.ErrorCount(), 1);
  EXPECT_TRUE(log.ContainsError("Web requests are unavailable: cannot load libdoodlefix-no-such-curl.so.4"));
}

// The game's path: Platform::Web() from the main loop, answers handed over by PumpMainThread.
TEST(WebRequests, PlatformPumpDeliversAnswerAndTimeoutOnTheMainLoop) {
  LocalHttpServer answering(LocalHttpServer::Mode::Answer, LocalHttpServer::OkResponse("up"));
  LocalHttpServer silent(LocalHttpServer::Mode::Silent);
  Platform::Install(std::make_unique<DesktopWebRequests>());
  Outcome up, down;
  Platform::Web().Get(answering.Url("/generate_204"), 5, Record(up));
  Platform::Web().Get(silent.Url(), 0.25, Record(down));

  auto deadline = std::chrono::steady_clock::now() + 10s;
  int frames = 0;
  while ((up.calls == 0 || down.calls == 0) && std::chrono::steady_clock::now() < deadline) {
    Platform::PumpMainThread();  // once per frame
    ++frames;
    std::this_thread::sleep_for(1ms);
  }
  // Comes before the assertions because a failing ASSERT returns at once and would skip the reset.
  // The outcomes are copies, so they stay readable.
  Platform::ResetAll();
  ASSERT_EQ(up.calls, 1);
  ASSERT_EQ(down.calls, 1);
  // The silent request needs about 0.25 s against a 1 ms sleep per frame, so many frames pass. Had
  // both Get calls blocked, the first pump could have delivered everything and left the count at
  // 1.
  EXPECT_GT(frames, 1) << "Get returned before either request finished";
  EXPECT_EQ(up.thread, std::this_thread::get_id());
  EXPECT_EQ(down.thread, std::this_thread::get_id());
  EXPECT_TRUE(up.result->ok);
  EXPECT_FALSE(down.result->ok);
  EXPECT_NE(down.result->error.find("Timeout"), std::string::npos) << down.result->error;
}

}  // namespace
}  // namespace df
