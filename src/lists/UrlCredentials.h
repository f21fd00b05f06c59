#pragma once
// The password inside an address ("http://user:pass@host/"): found, masked for display and listed for
// scrubbing. Addresses in settings (SearXNG instances, proxies) may carry one, and it must reach neither a
// message nor the run log. Pure functions; any thread.

#include <QString>
#include <QStringList>

class UrlCredentials {
  public:
    static constexpr const char* kMask = "********";

    // The password as written (percent-encoded where the user encoded it); empty when there is none.
    static QString Password(const QString& address);
    // Every address of a comma-separated list with its password replaced by the mask; the rest unchanged.
    static QString MaskPasswords(const QString& addresses);
    // The passwords of a comma-separated list, each as written and, when that differs, percent-decoded.
    static QStringList Passwords(const QString& addresses);

  private:
    // The [start, end) of the password within `address`, or start == end when there is none.
    static std::pair<qsizetype, qsizetype> PasswordSpan(QStringView address);
};
