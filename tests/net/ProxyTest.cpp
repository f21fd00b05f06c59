#include <gtest/gtest.h>

#include "Aria2Daemon.h"
#include "LocalServer.h"
#include "TempHome.h"
#include "TestCertificates.h"
#include "TestProxy.h"
#include "lists/NetworkSettings.h"
#include "net/CurlSetup.h"
#include "net/HttpRequest.h"

namespace {

TEST(ProxyAddress, ParsesWhatUsersTypeAndRefusesTheRest) {
    struct Case {
        const char* text;
        const char* bare;  // nullptr: refused
        const char* user;
        const char* password;
    };
    const Case cases[] = {
        {"socks5h://127.0.0.1:1080", "socks5h://127.0.0.1:1080", "", ""},
        {"127.0.0.1:3128", "http://127.0.0.1:3128", "", ""},
        {"HTTP://u:p@ss:w@proxy.lan:8080/", "http://proxy.lan:8080", "u", "p@ss:w"},
        {"http://u%40x:p%3Aq%E5%AF%86@[::1]:8080", "http://[::1]:8080", "u@x", "p:q\xE5\xAF\x86"},
        {"https://proxy.lan", "https://proxy.lan", "", ""},
        {"ftp://proxy.lan:21", nullptr, "", ""},
        {"http://proxy.lan:0", nullptr, "", ""},
        {"http://proxy.lan:65536", nullptr, "", ""},
        {"http://proxy.lan:80x", nullptr, "", ""},
        {"http://u:secret@", nullptr, "", ""},
        {"http://pro xy.lan", nullptr, "", ""},
        {"http://[::1", nullptr, "", ""},
    };
    for (const Case& c : cases) {
        QString error;
        const auto address = ProxyAddress::Parse(QString::fromUtf8(c.text), &error);
        EXPECT_EQ(address.has_value(), c.bare != nullptr) << c.text;
        EXPECT_FALSE(error.contains("secret")) << c.text;
        if (!address || !c.bare) continue;
        EXPECT_EQ(address->Bare(), QByteArray(c.bare)) << c.text;
        EXPECT_EQ(address->user, QString::fromUtf8(c.user)) << c.text;
        EXPECT_EQ(address->password, QString::fromUtf8(c.password)) << c.text;
    }
}

// One HTTP proxy (with a password), one SOCKS5 proxy and a server, all on 127.0.0.1; the proxies' logs say
// which of them carried what.
class ProxyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!http.Started() || !socks.Started()) GTEST_SKIP() << "tinyproxy or danted could not be started";
        server.Http().Get(R"(/(\w+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("body of " + req.matches[1].str(), "text/plain");
        });
        server.Start();
    }
    void TearDown() override {
        CurlSetup::SetNetwork({});
        CurlSetup::ReleaseThreadHandle();
    }
    HttpResult Get(NetRole role, const QString& path, const QString& pool = {}, int port = 0) {
        HttpRequest request;
        request.url = port ? QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path).toUtf8()
                           : server.Url(path).toUtf8();
        request.role = role;
        request.poolProxy = pool;
        request.connectTimeoutMs = 10000;
        return HttpTransport::Perform(CurlSetup::ThreadHandle(), request);
    }

    TempHome home;
    TestProxy http{TestProxy::Kind::Http, home.Path("http")};
    TestProxy socks{TestProxy::Kind::Socks5, home.Path("socks")};
    LocalServer server;
};

TEST_F(ProxyTest, EachRoleGoesThroughItsOwnProxyAndNoProxyHostsGoDirect) {
    NetworkSettings network;
    network.searchProxy = http.Url();
    network.downloadProxy = socks.Url();
    network.useEnvironmentProxy = false;
    CurlSetup::SetNetwork(network);
    EXPECT_EQ(Get(NetRole::SearchPage, "/page").body, "body of page");
    EXPECT_EQ(Get(NetRole::Document, "/doc").body, "body of doc");
    EXPECT_EQ(Get(NetRole::Api, "/api").body, "body of api");  // no proxy for that role
    EXPECT_TRUE(http.Log().contains("/page"));
    EXPECT_FALSE(http.Log().contains("/doc"));
    EXPECT_FALSE(http.Log().contains("/api"));
    EXPECT_TRUE(socks.Log().contains(QStringLiteral(".%1").arg(server.Port()).toUtf8()));

    network.proxy = http.Url();  // for every role without its own
    network.noProxy = QStringLiteral("localhost");
    CurlSetup::SetNetwork(network);
    EXPECT_EQ(Get(NetRole::Api, "/api2").body, "body of api2");
    EXPECT_EQ(Get(NetRole::SearchPage, "/pool", socks.Url()).status, 200);  // the pool's proxy first
    EXPECT_TRUE(http.Log().contains("/api2"));
    EXPECT_FALSE(http.Log().contains("/pool"));
    network.noProxy = QStringLiteral("127.0.0.1");
    CurlSetup::SetNetwork(network);
    EXPECT_EQ(Get(NetRole::SearchPage, "/direct").body, "body of direct");
    EXPECT_FALSE(http.Log().contains("/direct"));
}

TEST_F(ProxyTest, FailuresNameTheProxyCauseAndNeverItsPassword) {
    const int dead = Aria2Daemon::FreePort();
    struct Case {
        QString proxy;
        const char* cause;
    };
    const Case cases[] = {
        {QStringLiteral("http://u:wr0ng-Pass@127.0.0.1:%1").arg(dead), "refused the connection"},
        {QStringLiteral("socks5h://u:wr0ng-Pass@127.0.0.1:%1").arg(socks.Port()), "SOCKS failure"},
        {QStringLiteral("http://u:wr0ng-Pass@127.0.0.1:%1").arg(socks.Port()), "proxy"},  // answers no HTTP
        {QStringLiteral("gopher://u:wr0ng-Pass@127.0.0.1:%1").arg(http.Port()), "cannot be used"},
    };
    NetworkSettings network;
    network.proxy =
        QStringLiteral("http://%1:wr0ng-Pass@127.0.0.1:%2").arg(TestProxy::kUser).arg(http.Port());
    CurlSetup::SetNetwork(network);
    // This proxy refuses a wrong password with 401 rather than 407; either way nothing is delivered.
    const long refused = Get(NetRole::Document, "/secret").status;
    EXPECT_TRUE(refused == 401 || refused == 407) << refused;
    for (const Case& c : cases) {
        network.proxy = c.proxy;
        CurlSetup::SetNetwork(network);
        // Through the SOCKS proxy, to a port nothing listens on.
        const HttpResult result = Get(NetRole::Document, QStringLiteral("/secret"), {},
                                      c.cause == std::string("SOCKS failure") ? dead : 0);
        EXPECT_FALSE(result.Ok()) << c.cause;
        EXPECT_TRUE(result.ErrorText().contains(c.cause)) << result.ErrorText().toStdString();
        EXPECT_FALSE(result.ErrorText().contains("wr0ng")) << result.ErrorText().toStdString();
    }
}

// The bundle stands in for the system store; the tests' own CA file still wins over it.
TEST(ProxyCaBundle, ReplacesTheSystemStoreAndYieldsToTheTestCaFile) {
    TempHome home;
    if (!MakeTestCertificates(home, {"docs.example.org"}))
        GTEST_SKIP() << "openssl could not make certificates";
    LocalServer server(home.Path("host.pem"), home.Path("host.key"));
    server.Http().Get(
        "/a", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    server.Start();
    CurlSetup::SetConnectTo({QStringLiteral("docs.example.org:443:127.0.0.1:%1").arg(server.Port())});
    auto get = [] {
        HttpRequest request;
        request.url = "https://docs.example.org/a";
        return HttpTransport::Perform(CurlSetup::ThreadHandle(), request).body;
    };
    EXPECT_EQ(get(), QByteArray());
    NetworkSettings network;
    network.caBundle = home.Path("ca.pem");
    CurlSetup::SetNetwork(network);
    EXPECT_EQ(get(), "ok");
    home.Write("other.pem", "not a certificate\n");
    CurlSetup::SetCaFile(home.Path("other.pem"));
    EXPECT_EQ(get(), QByteArray());
    CurlSetup::SetCaFile({});
    CurlSetup::SetConnectTo({});
    CurlSetup::SetNetwork({});
    CurlSetup::ReleaseThreadHandle();
}

}  // namespace
