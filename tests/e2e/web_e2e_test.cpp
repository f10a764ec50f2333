// End to end: the status server of the real binary, watched from outside
// while a real-clock night runs against vantrel-mountsim.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <regex>
#include <set>

#include "e2e/vantrel_fixture.h"
#include "support/http_client.h"

namespace vantrel::e2e {
namespace {

using namespace std::chrono_literals;
using testing::httpGet;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// "\"records\":[...]" counted by its strings: the records shown so far.
std::size_t recordCount(const std::string& json) {
  std::size_t at = json.find("\"records\":[");
  std::size_t end = json.find("],\"sky\"");
  if (at == std::string::npos || end == std::string::npos) return 0;
  std::string list = json.substr(at + 11, end - at - 11);
  return list.empty() ? 0 : static_cast<std::size_t>(std::count(list.begin(), list.end(), '"')) / 2;
}

TEST_F(WebNight, StatusFollowsTheNightAndTheLogIsTheFile) {
  prepareNight(3, 0.05);
  startVantrel({"--console", "--web", "0"});
  // Poll as a browser would, and keep every new state seen.
  std::set<std::size_t> counts;
  std::set<std::string> phases;
  std::string json;
  std::regex phase("\"phase\":\"([a-z -]+)\"");
  ASSERT_TRUE(waitUntil([&] {
    json = httpGet(port, "/status.json").body;
    counts.insert(recordCount(json));
    std::smatch m;
    if (std::regex_search(json, m, phase)) phases.insert(m[1]);
    // The record is on disk a moment before the status says "observing".
    return recordCount(json) == 3 && m[1] == "observing";
  }, 60s)) << json << err();
  EXPECT_EQ(counts, (std::set<std::size_t>{0, 1, 2, 3})) << "every record seen as it came";
  EXPECT_TRUE(phases.count("start-up delay") && phases.count("observing")) << json;
  EXPECT_THAT(json, AllOf(HasSubstr("\"title\":\"Vantrel v1.10 W2 "), HasSubstr("\"targets\":3"),
                          HasSubstr("\"phase\":\"observing\""), HasSubstr("\"row\":3,\"target\":\"W2 ")));
  testing::HttpAnswer plan = httpGet(port, "/plan.json");
  EXPECT_THAT(plan.body, AllOf(StartsWith("{\"plan\":{\"start\":"), HasSubstr("\"row\":3,\"target\":\"W2 ")));

  testing::HttpAnswer logAnswer = httpGet(port, "/log.txt");
  EXPECT_EQ(logAnswer.status, 200);
  EXPECT_EQ(logAnswer.body, log()) << "tonight's log, byte for byte";
  EXPECT_EQ(testing::logRecords(logAnswer.body).size(), 3u);

  for (const std::string& path : {std::string("/nothing"), std::string("/../vantrel.ini"),
                                 std::string("/%2E%2E/vantrel.ini"), std::string("/log.txt/../vantrel.adf"),
                                 std::string("/..%2fvantrel.ini"), "/log" + today + ".txt"}) {
    EXPECT_EQ(httpGet(port, path).status, 404) << path;
  }
  for (const char* method : {"POST", "PUT", "DELETE", "PATCH"}) {
    EXPECT_EQ(httpGet(port, "/status.json", "Content-Length: 0\r\n", method).status, 405) << method;
  }
  EXPECT_EQ(httpGet(port, "/", "", "HEAD").status, 200);
  testing::HttpAnswer page = httpGet(port, "/");
  EXPECT_THAT(page.body, AllOf(HasSubstr("<h1 id=\"status\">observing W2 target (row 3) "),
                               HasSubstr("<circle class=\"observed\""), HasSubstr("<ol id=\"plan\"><li>")));

  vantrel->signal(SIGTERM);
  EXPECT_EQ(vantrel->waitForExit(30s), 0) << err();
  EXPECT_EQ(testing::logRecords(log()).back(), "B4000,0000");
}

// Each refusal comes before the night: no log file is made, no port opened.
// With a token every page asks for it.
TEST_F(WebNight, RefusesBeforeTheNightAndTheTokenGuardsEveryPage) {
  writeNight(testing::IniValues{}, "M1  0531.5 +2159.0 Crab 000010000\r\n");
  EXPECT_EQ(run({"--console", "--web", "0.0.0.0:0"}), 2);
  EXPECT_THAT(err(), HasSubstr("can be reached from the network, so the status server needs a token"));

  int taken = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(taken, 1), 0);
  ::getsockname(taken, reinterpret_cast<sockaddr*>(&a), &length);
  std::string busy = std::to_string(ntohs(a.sin_port));
  EXPECT_EQ(run({"--console", "--web", busy}), 1);
  ::close(taken);
  EXPECT_EQ(err(), "vantrel: --web: cannot serve at 127.0.0.1 port " + busy +
                       ": the port is in use by another program; choose another port with --web\n");
  EXPECT_EQ(out(), "") << "not even the first title";
  EXPECT_FALSE(std::filesystem::exists(logPath()));

  EXPECT_EQ(run({"--console", "--web-token", dir / "vantrel.ini"}), 2);
  EXPECT_THAT(err(), HasSubstr("--web-token needs --web"));
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(run({"--console", "--web", "0", "--web-token", dir / "fifo"}, 20s), 2) << "never waits for a writer";
  EXPECT_THAT(err(), HasSubstr("fifo: not a regular file"));

  // A long start-up wait keeps the program (and its server) up without a mount.
  testing::IniValues ini;
  ini.startDelaySeconds = 120;
  writeFile(dir / "vantrel.ini", testing::iniText(ini));
  writeFile(dir / "token", "s3cret-token-0123456789\n");
  startVantrel({"--console", "--web", "0.0.0.0:0", "--web-token", dir / "token"});
  for (const char* path : {"/", "/status.json", "/log.txt", "/plan.json", "/nothing"}) {
    EXPECT_EQ(httpGet(port, path).status, 401) << path;
    EXPECT_EQ(httpGet(port, path, "Authorization: Bearer s3cret-token-0123456780\r\n").status, 401) << path;
  }
  EXPECT_EQ(httpGet(port, "/status.json", "Authorization: Bearer s3cret-token-0123456789\r\n").status, 200);
  testing::HttpAnswer once = httpGet(port, "/status.json?token=s3cret-token-0123456789");
  EXPECT_EQ(once.status, 303);
  EXPECT_EQ(once.headers["location"], "/status.json");
  std::string cookie = once.headers["set-cookie"].substr(0, once.headers["set-cookie"].find(';'));
  testing::HttpAnswer withCookie = httpGet(port, "/status.json", "Cookie: " + cookie + "\r\n");
  EXPECT_EQ(withCookie.status, 200);
  EXPECT_THAT(withCookie.body, HasSubstr("\"title\":\"Skerrow, ver 1.30\""));
}

}  // namespace
}  // namespace vantrel::e2e
