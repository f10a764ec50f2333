// End to end: the status server of the real binary, watched from outside
// (by several clients at once, and by a real browser that runs the page's
// script and draws the chart) while a real-clock night runs against
// vantrel-mountsim.
#include <atomic>
#include <set>
#include <thread>

#include "e2e/vantrel_fixture.h"
#include "support/http_client.h"

namespace vantrel::e2e {
namespace {

using testing::httpGet;

// "\"records\":[...]" counted by its strings: the records shown so far.
std::size_t recordCount(const std::string& json) {
  std::size_t at = json.find("\"records\":["), end = json.find("],\"sky\"");
  if (at == std::string::npos || end == std::string::npos) return 0;
  std::string list = json.substr(at + 11, end - at - 11);
  return list.empty() ? 0 : static_cast<std::size_t>(std::count(list.begin(), list.end(), '"')) / 2;
}

// Headless Chromium on the page with a fresh profile, bounded in time (killed by its id when late).
int chromium(const ScratchDir& dir, int port, const std::string& what, const std::string& outName) {
  Child browser({"/usr/bin/chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + dir / ("profile-" + outName), "--window-size=800,1100",
                 "--virtual-time-budget=5000", what, "http://127.0.0.1:" + std::to_string(port) + "/"},
                dir.path, dir / outName, dir / (outName + ".err"));
  return browser.waitForExit(90s).value_or(-1);
}

TEST_F(Vantrel, StatusServerFollowsTheNight) {
  // Three targets of declination 20 above 10 degrees, observed one after the other, nearest the meridian first.
  night.ini.dwellMinutes = 0.05;
  night.ini.startDelaySeconds = 2;  // time to see the night before its first record
  writeNight(night.line("W0  ", 20, 345, 10) + night.line("W1  ", 20, 333, 10) + night.line("W2  ", 20, 321, 10));
  startMountsim({"--rate", "30"});
  startWeb({"--console", "--web", "0"});
  // Poll as a browser would, and keep every new state seen.
  std::set<std::size_t> counts;
  std::set<std::string> phases;
  std::string json;
  ASSERT_TRUE(waitUntil([&] {
    json = httpGet(port, "/status.json").body;
    counts.insert(recordCount(json));
    std::smatch m;
    if (std::regex_search(json, m, std::regex("\"phase\":\"([a-z -]+)\""))) phases.insert(m[1]);
    // The record is on disk a moment before the status says "observing".
    return recordCount(json) == 3 && m[1] == "observing";
  }, 60s)) << json << err();
  EXPECT_EQ(counts, (std::set<std::size_t>{0, 1, 2, 3})) << "every record seen as it came";
  EXPECT_TRUE(phases.count("start-up delay") && phases.count("observing")) << json;
  EXPECT_THAT(json, AllOf(HasSubstr("\"title\":\"Vantrel v1.10 W2 "), HasSubstr("\"targets\":3"),
                          HasSubstr("\"row\":3,\"target\":\"W2 ")));
  EXPECT_THAT(httpGet(port, "/plan.json").body,
              AllOf(::testing::StartsWith("{\"plan\":{\"start\":"), HasSubstr("\"row\":3,\"target\":\"W2 ")));
  EXPECT_THAT(httpGet(port, "/").body,
              AllOf(HasSubstr("<h1 id=\"status\">observing W2 target (row 3) "),
                    HasSubstr("<circle class=\"observed\""), HasSubstr("<ol id=\"plan\"><li>")));
  EXPECT_EQ(httpGet(port, "/log.txt").body, log()) << "tonight's log, byte for byte";

  // Eight clients at once, each on a kept-alive connection: every answer whole.
  std::atomic<int> whole = 0;
  std::vector<std::thread> clients;
  for (int c = 0; c < 8; ++c) {
    clients.emplace_back([&] {
      testing::HttpConnection connection(port);
      for (int k = 0; k < 25; ++k) {
        testing::HttpAnswer a = connection.request("GET", "/status.json");
        whole += a.status == 200 && a.body.starts_with("{\"version\":") && a.body.ends_with('\n');
      }
    });
  }
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(whole, 200);

  if (access("/usr/bin/chromium", X_OK) == 0) {  // Debian package chromium
    ASSERT_EQ(chromium(dir, port, "--dump-dom", "dom.html"), 0) << readFile(dir / "dom.html.err");
    std::string dom = readFile(dir / "dom.html");
    EXPECT_THAT(dom, HasSubstr("<p id=\"live\" class=\"\">live, updated ")) << "the script ran and refreshed";
    EXPECT_THAT(dom, MatchesRegex("(.|\n)*<h1 id=\"status\">[a-z][^<]* \\| 3/3 [^<]*</h1>(.|\n)*"));
    const std::regex dot("<circle class=\"(free|observed)\"");
    EXPECT_EQ(std::distance(std::sregex_iterator(dom.begin(), dom.end(), dot), std::sregex_iterator()), 3)
        << "one dot per target above the horizon";
    ASSERT_EQ(chromium(dir, port, "--screenshot=" + dir / "page.png", "shot"), 0) << readFile(dir / "shot.err");
    std::string png = readFile(dir / "page.png");
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_GT(png.size(), 10000u) << "a page with a chart, not a blank one";
  }
  vantrel->signal(SIGTERM);
  EXPECT_EQ(vantrel->waitForExit(30s), 0) << err();
  EXPECT_EQ(testing::logRecords(log()).back(), "B4000,0000");
}

// A port in use ends the program before the night: no log file is made, nothing printed. The token file
// reaches the server: a wrong token is refused, the right one by header, or once by query and then by cookie.
TEST_F(Vantrel, StatusServerRefusesABusyPortAndGuardsEveryPageWithItsToken) {
  night.ini.startDelaySeconds = 120;  // keeps the program (and its server) up without a mount
  writeNight("M1  0531.5 +2159.0 Crab 000010000\r\n");
  int busyPort = 0, taken = listenOnLoopback(busyPort);
  std::string busy = std::to_string(busyPort);
  EXPECT_EQ(run({"--console", "--web", busy}), 1);
  ::close(taken);
  EXPECT_EQ(err(), "vantrel: --web: cannot serve at 127.0.0.1 port " + busy +
                       ": the port is in use by another program; choose another port with --web\n");
  EXPECT_EQ(out(), "") << "not even the first title";
  EXPECT_EQ(log(), "");

  writeFile(dir / "token", "s3cret-token-0123456789\n");
  startWeb({"--console", "--web", "0.0.0.0:0", "--web-token", dir / "token"});
  EXPECT_EQ(httpGet(port, "/status.json", "Authorization: Bearer s3cret-token-0123456780\r\n").status, 401);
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
