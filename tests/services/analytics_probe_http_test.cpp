// The connectivity probe against a real HTTP server on the loopback interface.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "analytics_fixture.h"
#include "platform/LocalHttpServer.h"
// The server's code is built into the platform tests only; this program needs its own copy.
#include "platform/LocalHttpServer.cpp"

namespace df {
namespace {

using test::LocalHttpServer;

class ProbeHttpTest : public test::AnalyticsTest {
 protected:
  void UseProbe(const std::string& url, float timeout) {
    AnalyticsSettings settings;
    settings.connectivityProbeUrl = url;
    settings.connectivityProbeTimeout = timeout;
    AnalyticsSettings::SetInstance(std::make_shared<AnalyticsSettings>(std::move(settings)));
  }
  /// Runs frames (real time passing too) until `done` holds; false when it never did.
  static bool FramesUntil(const std::function<bool()>& done, int maxFrames = 1000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }
};

TEST_F(ProbeHttpTest, AnsweringServerMeansOnline) {
  LocalHttpServer server(LocalHttpServer::Mode::Answer);
  UseProbe(server.Url("/generate_204"), 5);
  StartService();
  levelLoaded.Invoke();
  EXPECT_TRUE(FramesUntil([] { return AnalyticsService::isInternet; }));
  EXPECT_EQ(server.RequestCount(), 1);
}

TEST_F(ProbeHttpTest, FailedRequestsMeanOffline) {
  struct Case {
    const char* name;
    LocalHttpServer::Mode mode;
    std::string response;
    bool closedPort;
  } cases[] = {
      {"nothing listens", LocalHttpServer::Mode::Answer, LocalHttpServer::OkResponse(""), true},
      {"server never answers", LocalHttpServer::Mode::Silent, "", false},
      {"server error", LocalHttpServer::Mode::Answer, LocalHttpServer::Response(503, "Unavailable", "down"), false},
  };
  StartService();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LocalHttpServer server(c.mode, c.response);
    const std::string url =
        c.closedPort ? "http://127.0.0.1:" + std::to_string(LocalHttpServer::ClosedPort()) + "/" : server.Url();
    UseProbe(url, 0.5f);
    AnalyticsService::isInternet = true;  // from an earlier load
    levelLoaded.Invoke();
    EXPECT_TRUE(FramesUntil([] { return !AnalyticsService::isInternet; }));
  }
}

TEST_F(ProbeHttpTest, FramesGoOnWhileTheServerTakesItsTime) {
  LocalHttpServer server(LocalHttpServer::Mode::Gated);
  UseProbe(server.Url(), 10);
  StartService();
  levelLoaded.Invoke();
  // The request is held open by the server; the game keeps running frames meanwhile.
  ASSERT_TRUE(FramesUntil([&] { return server.RequestCount() == 1; }));
  Frames(30);
  EXPECT_FALSE(AnalyticsService::isInternet);
  server.Release();
  EXPECT_TRUE(FramesUntil([] { return AnalyticsService::isInternet; }));
  EXPECT_TRUE(server.AnsweredAfterRelease());
}

}  // namespace
}  // namespace df
