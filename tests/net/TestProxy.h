#pragma once
// A real proxy on 127.0.0.1 for tests, started in a folder of its own and stopped with the object:
// tinyproxy (HTTP with CONNECT and Basic authentication) or dante (SOCKS5). Log() tells which requests it
// carried. Started() is false when the program is not installed or never listened.

#include <QProcess>
#include <QString>

class TestProxy {
  public:
    enum class Kind { Http, Socks5 };
    static constexpr const char* kUser = "proxyuser";
    static constexpr const char* kPassword = "pr0xy-S3cret";

    TestProxy(Kind kind, const QString& folder);
    ~TestProxy();

    bool Started() const { return started_; }
    int Port() const { return port_; }
    // With the credentials for the HTTP proxy: "http://proxyuser:pr0xy-S3cret@127.0.0.1:PORT".
    QString Url() const;
    QByteArray Log() const;

  private:
    Kind kind_;
    QString folder_;
    QProcess process_;
    int port_ = 0;
    bool started_ = false;
};
