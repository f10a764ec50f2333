// The status server in this process, on a port the system chooses, with
// short limits so that slow and greedy clients show their treatment quickly.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "e2e/process.h"
#include "support/http_client.h"
#include "support/memory_file_store.h"
#include "web/status_server.h"
#include "web/web_feed.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using testing::HttpConnection;
using testing::httpGet;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class Server : public ::testing::Test {
 protected:
  WebFeed feed{"log2026-12-06.txt", nullptr, nullptr};
  testing::MemoryFileStore files;
  WebLimits limits;
  std::unique_ptr<StatusServer> server;
  int port = 0;

  void start(const std::string& token = "") {
    WebSettings settings;
    settings.token = token;
    server = startStatusServer(settings, feed, files, limits);
    port = std::stoi(server->url().substr(server->url().rfind(':') + 1));
  }
};

TEST_F(Server, ServesTheFeedAndTonightsLogOnly) {
  limits.maxLogAnswerBytes = 12;
  start();
  EXPECT_EQ(httpGet(port, "/log.txt").status, 404) << "no log before the first record";
  files.files["log2026-12-06.txt"] = "first\r\nsecond\r\n";
  files.files["vantrel.ini"] = "secret";
  feed.showStatus("first");
  testing::HttpAnswer log = httpGet(port, "/log.txt");
  EXPECT_EQ(log.status, 200);
  EXPECT_EQ(log.body, "second\r\n") << "the last whole lines within the bound";
  testing::HttpAnswer status = httpGet(port, "/status.json");
  EXPECT_EQ(status.headers["content-type"], "application/json");
  EXPECT_THAT(status.body, HasSubstr("\"records\":[\"first\"]"));
  EXPECT_EQ(status.headers["cache-control"], "no-store");
  EXPECT_THAT(httpGet(port, "/").headers["content-security-policy"], StartsWith("default-src 'none'"));
  for (const char* path : {"/vantrel.ini", "/../vantrel.ini", "/%2e%2e/vantrel.ini", "/log.txt/..", "//log.txt"}) {
    EXPECT_EQ(httpGet(port, path).status, 404) << path;
  }
  testing::HttpAnswer post = httpGet(port, "/", "Content-Length: 3\r\n", "POST");
  EXPECT_EQ(post.status, 405);
  EXPECT_EQ(post.headers["allow"], "GET, HEAD");
  EXPECT_EQ(httpGet(port, "/status.json", "", "HEAD").status, 200);
  std::string ranges = "Range: bytes=0-";
  for (int i = 0; i < 2600; ++i) ranges += ",0-";
  testing::HttpAnswer ranged = httpGet(port, "/log.txt", ranges + "\r\n");
  EXPECT_EQ(ranged.status, 200) << "a Range is ignored: one copy of the page, never thousands";
  EXPECT_EQ(ranged.body, "second\r\n");
}

// The server's threads run niced, so that a busy page never delays a
// position query, and the listener and its door threads leave the stop
// signals (HUP, INT, TERM) to the night.
TEST_F(Server, ThreadsLeaveTheStopSignalsAndTheProcessorToTheNight) {
  limits.maxClients = 2;
  start();
  ASSERT_EQ(httpGet(port, "/status.json").status, 200);
  // A thread just started may not have lowered itself yet: looked at again until all are, within 10 s.
  int leaving = 0, unniced = 1;
  for (int look = 0; look < 200 && (unniced > 0 || leaving < 3); ++look, std::this_thread::sleep_for(50ms)) {
    leaving = unniced = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      if (task.path().filename() == std::to_string(::getpid())) continue;
      std::string status = e2e::readFile(task.path() / "status"), stat = e2e::readFile(task.path() / "stat"), nice;
      leaving += (std::stoull(status.substr(status.find("SigBlk:") + 7), nullptr, 16) & 0x4003) == 0x4003;
      std::istringstream fields(stat.substr(stat.rfind(')') + 2));  // from the third field on; nice is the 19th
      for (int i = 3; i <= 19; ++i) fields >> nice;
      unniced += std::stoi(nice) < 10;
    }
  }
  EXPECT_EQ(unniced, 0);
  EXPECT_GE(leaving, 3);
}

// The token's way in (header, query, cookie) is tried on the real binary
// end to end; here, that a refusal names the scheme it asks for, and ends
// the connection, also for a client that showed the token before.
TEST_F(Server, ARefusalAsksForTheBearerTokenAndCloses) {
  start("s3cret-token-0123456789");
  HttpConnection stranger(port, 3s), client(port, 3s);
  testing::HttpAnswer refused = stranger.request("GET", "/status.json");
  EXPECT_EQ(refused.status, 401);
  EXPECT_EQ(refused.headers["www-authenticate"], "Bearer realm=\"vantrel\"");
  EXPECT_TRUE(stranger.closedByServer());
  ASSERT_EQ(client.request("GET", "/", "Authorization: Bearer s3cret-token-0123456789\r\n").status, 200);
  EXPECT_EQ(client.request("GET", "/").status, 401);
  EXPECT_TRUE(client.closedByServer());
}

// A stranger that trickles its request loses its connection when the head
// is due, long before an answer would be; a client that showed the token
// keeps its place and is served meanwhile.
TEST_F(Server, SlowStrangerIsCutOffWhenTheHeadIsDue) {
  limits.maxClients = 1;
  limits.headTimeout = 600ms;
  start("s3cret-token-0123456789");
  const std::string bearer = "Authorization: Bearer s3cret-token-0123456789\r\n";
  HttpConnection client(port, 3s);
  ASSERT_EQ(client.request("GET", "/status.json", bearer).status, 200);
  HttpConnection slow(port, 3s);
  auto began = std::chrono::steady_clock::now();
  ASSERT_TRUE(slow.send("GET / HTTP/1.1\r\n"));
  for (int i = 0; i < 4; ++i) {
    std::this_thread::sleep_for(100ms);
    slow.send("X-Slow: 1\r\n");
    EXPECT_EQ(client.request("GET", "/status.json", bearer).status, 200);
  }
  EXPECT_TRUE(slow.closedByServer());
  auto held = std::chrono::steady_clock::now() - began;
  EXPECT_GE(held, 550ms);
  EXPECT_LT(held, 2s);
}

// A client that asks for a long answer and never reads it loses its
// connection when the answer is due: its thread neither waits nor spins on.
TEST_F(Server, StalledReaderIsCutOffWhenTheAnswerIsDue) {
  limits.maxClients = 1;
  limits.requestTimeout = 500ms;
  start();
  files.files["log2026-12-06.txt"] = std::string(16'000'000, 'x');
  HttpConnection stalled(port);
  ASSERT_TRUE(stalled.send("GET /log.txt HTTP/1.1\r\nHost: x\r\n\r\n"));
  HttpConnection next(port, 3s);
  EXPECT_EQ(next.request("GET", "/status.json").status, 200) << "the one thread is free again";
}

TEST_F(Server, OversizedRequestIsNotRead) {
  limits.maxRequestBytes = 2048;
  start();
  HttpConnection big(port, 3s);
  big.send("GET / HTTP/1.1\r\nHost: x\r\n");
  for (int i = 0; i < 100; ++i) big.send("X-Filler-" + std::to_string(i) + ": " + std::string(100, 'a') + "\r\n");
  big.send("\r\n");
  testing::HttpAnswer answer = big.read();
  EXPECT_NE(answer.status, 200);
  EXPECT_TRUE(big.closedByServer());
  EXPECT_EQ(httpGet(port, "/status.json").status, 200) << "the server goes on";
}

// With every place taken, a new client's first request is answered at the
// door; its next one waits until a place is free, then is served.
TEST_F(Server, ClientsBeyondTheLimitWaitTheirTurn) {
  limits.maxClients = 2;
  start();
  HttpConnection a(port), b(port);
  for (HttpConnection* taken : {&a, &b}) {  // the second request is served in a place
    for (int i = 0; i < 2; ++i) ASSERT_EQ(taken->request("GET", "/status.json").status, 200);
  }
  HttpConnection c(port, 300ms);
  ASSERT_EQ(c.request("GET", "/status.json").status, 200);
  c.send("GET /status.json HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(c.read().status, 0) << "not served while two are connected";
  a.close();
  EXPECT_EQ(c.read().status, 200) << "served when a place came free";
}

}  // namespace
}  // namespace vantrel
