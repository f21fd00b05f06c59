#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>

#include "Aria2Daemon.h"
#include "CliRun.h"
#include "LocalServer.h"
#include "TestProxy.h"
#include "net/CurlSetup.h"

namespace {

class ProxyCliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!proxy.Started()) GTEST_SKIP() << "tinyproxy could not be started";
        files.Http().Get("/a.pdf", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("%PDF-1.4\n" + std::string(4096 - 9, 'a'), "application/pdf");
        });
        files.Start();
    }
    void TearDown() override { CurlSetup::ReleaseThreadHandle(); }

    // Nothing a user or a log sees may hold the password.
    void ExpectNoPassword(const CliRun& run) {
        for (const QByteArray& text :
             {run.err.toUtf8(), run.out.toUtf8(), home.Read("run.log"), home.Read("in.list")})
            EXPECT_FALSE(text.contains(TestProxy::kPassword)) << text.toStdString();
    }

    TempHome home;
    TestProxy proxy{TestProxy::Kind::Http, home.Path("proxy")};
    LocalServer files;
};

TEST_F(ProxyCliTest, ConfigMasksTheProxyPasswordRefusesBadProxiesAndKeepsTheFilePrivate) {
    ASSERT_EQ(
        RunIn(home, {"config", "set", "searchproxypool", proxy.Url() + ",socks5h://127.0.0.1:1080"}).status,
        0);
    EXPECT_EQ(RunIn(home, {"config", "get", "SearchProxyPool"}).out,
              QStringLiteral("http://%1:********@127.0.0.1:%2,socks5h://127.0.0.1:1080\n")
                  .arg(TestProxy::kUser)
                  .arg(proxy.Port()));
    EXPECT_TRUE(RunIn(home, {"config", "list", "--show-secrets"}).out.contains(TestProxy::kPassword));
    ExpectNoPassword(RunIn(home, {"config", "list"}));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(home.Path("config/Setting.ini")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    for (const char* bad : {"ftp://h:21", "http://h:70000", "http://u:secret@", "http://h\x01"}) {
        const CliRun refused = RunIn(home, {"config", "set", "Proxy", QString::fromLatin1(bad)});
        EXPECT_EQ(refused.status, 2) << bad;
        EXPECT_FALSE(refused.err.contains("secret")) << bad;
    }
    EXPECT_EQ(RunIn(home, {"config", "set", "UseEnvironmentProxy", "2"}).status, 2);
}

// A proxy that takes the connection and never answers the handshake runs into the connect timeout; the
// message must blame the proxy, not a site that sent no data for two minutes.
TEST(ProxyCliSilent, AProxyThatSwallowsTheHandshakeIsNamedAsTheCause) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(listener, 8), 0);  // never accepted: the kernel completes the TCP handshake only
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);
    TempHome home;
    for (const char* scheme : {"socks5h", "http"}) {
        const CliRun run = RunIn(home, {"get", "https://127.0.0.1:9/a.pdf", "--to", home.Path("a.pdf"), "--proxy",
                                        QStringLiteral("%1://u:pw@127.0.0.1:%2").arg(scheme).arg(port)});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains(QStringLiteral("the proxy %1://127.0.0.1:%2").arg(scheme).arg(port)))
            << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("no data for")) << run.err.toStdString();
    }
    ::close(listener);
}

TEST_F(ProxyCliTest, ProxyFlagCarriesOneRunAndFailuresSayWhyWithoutThePassword) {
    // The settings name a dead proxy; --proxy replaces it for this run only.
    ASSERT_EQ(RunIn(home, {"config", "set", "Proxy",
                           QStringLiteral("http://127.0.0.1:%1").arg(Aria2Daemon::FreePort())})
                  .status,
              0);
    const CliRun got =
        RunIn(home, {"get", files.Url("/a.pdf"), "--to", home.Path("a.pdf"), "--proxy", proxy.Url()});
    EXPECT_EQ(got.status, 0) << got.err.toStdString();
    EXPECT_EQ(home.Read("a.pdf").size(), 4096);
    EXPECT_TRUE(proxy.Log().contains("/a.pdf"));
    ExpectNoPassword(got);

    const CliRun dead = RunIn(home, {"get", files.Url("/a.pdf"), "--to", home.Path("b.pdf")});
    EXPECT_EQ(dead.status, 1);
    EXPECT_TRUE(dead.err.contains("refused the connection")) << dead.err.toStdString();

    QString wrong = proxy.Url();
    wrong.replace(TestProxy::kPassword, QStringLiteral("n0t-the-pa55"));
    home.Write("in.list", QStringLiteral("one$pdf$1$%1$等待\n").arg(files.Url("/a.pdf")).toUtf8());
    const CliRun refused =
        RunIn(home, {"download", home.Path("in.list"), "--to", home.Path("out"), "--proxy=" + wrong});
    EXPECT_EQ(refused.status, 1);
    EXPECT_FALSE(refused.err.contains("n0t-the-pa55")) << refused.err.toStdString();
    EXPECT_FALSE(home.Read("run.log").contains("n0t-the-pa55"));
    EXPECT_EQ(RunIn(home, {"get", files.Url("/a.pdf"), "--proxy", "gopher://x"}).status, 2);
    EXPECT_EQ(RunIn(home, {"config", "list", "--proxy", proxy.Url()}).status, 2);
}

// aria2 is told the download proxy, with the credentials beside the address; the proxy carries the document.
TEST_F(ProxyCliTest, TheHandoffPassesTheDownloadProxyToAria2) {
    Aria2Daemon daemon(home.Path("aria2"), "tok3n");
    if (!daemon.Started()) GTEST_SKIP() << "aria2c is not installed (or did not start)";
    ASSERT_EQ(RunIn(home, {"config", "set", "DownloadProxy", proxy.Url()}).status, 0);
    home.Write("in.list", QString::fromUtf8("one$pdf$未知$%1$等待\n").arg(files.Url("/a.pdf")).toUtf8());
    const CliRun run = RunIn(home, {"handoff", home.Path("in.list"), "--to", home.Path("out"), "--rpc",
                                    daemon.Url(), "--secret", "tok3n"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(home.Read("out/one.pdf").size(), 4096);
    EXPECT_TRUE(proxy.Log().contains("/a.pdf")) << proxy.Log().toStdString();
    ExpectNoPassword(run);

    ASSERT_EQ(RunIn(home, {"config", "set", "DownloadProxy", "socks5h://127.0.0.1:1080"}).status, 0);
    const CliRun socks = RunIn(home, {"handoff", home.Path("in.list"), "--to", home.Path("out"), "--rpc",
                                      daemon.Url(), "--secret", "tok3n"});
    EXPECT_EQ(socks.status, 1);
    EXPECT_TRUE(socks.err.contains("only use an HTTP proxy")) << socks.err.toStdString();
}

}  // namespace

namespace {

// A stand-in engine that blocks whatever reaches it through the HTTP proxy (tinyproxy names itself in a
// Via header) and answers what comes through the SOCKS proxy: the engine moves to the pool's second
// proxy instead of being suspended, and its rows come through that one.
TEST_F(ProxyCliTest, ABlockedEngineMovesToTheNextProxyOfThePool) {
    TestProxy socks(TestProxy::Kind::Socks5, home.Path("socks"));
    QFile bing(QStringLiteral(":/engines/bing.json"));  // the built-in definition, pointed at the stand-in
    if (!socks.Started() || !bing.open(QIODevice::ReadOnly)) GTEST_SKIP() << "danted or bing.json missing";
    LocalServer engine;
    engine.Http().Get("/search", [](const httplib::Request& req, httplib::Response& res) {
        if (req.has_header("Via")) {
            res.status = 429;
            res.set_content("slow down", "text/html");
            return;
        }
        res.set_content("<html><div></div><div><h2><a href=\"http://files.test/r" +
                            req.get_param_value("first") +
                            ".pdf\">Annual report</a></h2><div class=\"b_caption\"></div></div></html>",
                        "text/html; charset=utf-8");
    });
    engine.Start();
    const QString host = QStringLiteral("127.0.0.1:%1").arg(engine.Port());
    home.Write("config/engines.json",
               "[" +
                   QString::fromUtf8(bing.readAll())
                       .replace("http://cn.bing.com", "http://" + host)
                       .replace(QRegularExpression(R"((www|cn)\.bing\.com)"), QStringLiteral("127.0.0.1"))
                       .toUtf8() +
                   "]");
    home.Write("config/Setting.ini",
               QStringLiteral("[Network]\nUseEnvironmentProxy=0\nSearchProxyPool=%1,%2\n")
                   .arg(proxy.Url(), socks.Url())
                   .toUtf8());
    const CliRun run = RunIn(home, {"search", "-k", "k", "--engines", "bing", "--formats", "pdf", "--threads",
                                    "2", "--no-deep", "--out", home.Path("found.list")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(home.Read("found.list").contains("http://files.test/r1.pdf")) << run.err.toStdString();
    EXPECT_TRUE(
        home.Read("run.log").contains(QStringLiteral("blocked the proxy http://%1:********@127.0.0.1:%2")
                                          .arg(TestProxy::kUser)
                                          .arg(proxy.Port())
                                          .toUtf8()));
    EXPECT_TRUE(run.err.contains(QStringLiteral("bing: blocked the proxy http://%1:********@127.0.0.1:%2 (")
                                     .arg(TestProxy::kUser)
                                     .arg(proxy.Port())))
        << run.err.toStdString();
    EXPECT_TRUE(socks.Log().contains(QStringLiteral(".%1").arg(engine.Port()).toUtf8()));
    ExpectNoPassword(run);
    EXPECT_FALSE(home.Read("found.list").contains(TestProxy::kPassword));

    // When every proxy of the pool is blocked, the engine is suspended with that reason and the search ends.
    home.Write("config/Setting.ini",
               QStringLiteral("[Network]\nUseEnvironmentProxy=0\nSearchProxyPool=%1,%1\n")
                   .arg(proxy.Url())
                   .toUtf8());
    const CliRun blocked = RunIn(home, {"search", "-k", "k", "--engines", "bing", "--formats", "pdf",
                                        "--no-deep", "--out", home.Path("none.list")});
    EXPECT_EQ(blocked.status, 3) << blocked.err.toStdString();
    EXPECT_TRUE(blocked.err.contains("every proxy of the pool was blocked or failed"))
        << blocked.err.toStdString();
}

}  // namespace
