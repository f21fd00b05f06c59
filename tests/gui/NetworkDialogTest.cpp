#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "TempHome.h"
#include "app/Session.h"
#include "gui/NetworkDialog.h"
#include "net/CurlSetup.h"

namespace {

// The password stays masked until asked for; a masked field left alone keeps it, an edited one replaces
// it, a bad proxy keeps the dialog open, and OK puts the settings in force at once.
TEST(NetworkDialog, MasksPasswordsAndWritesWhatTheUserChanged) {
    TempHome home;
    home.Write("config/Setting.ini", "[Network]\nProxy=http://u:s3cret@127.0.0.1:3128\n");
    Session session(home.Path());
    session.Start(false);
    NetworkDialog dialog(session);
    auto* proxy = dialog.findChild<QLineEdit*>(QStringLiteral("Proxy"));
    auto* pool = dialog.findChild<QLineEdit*>(QStringLiteral("SearchProxyPool"));
    ASSERT_TRUE(proxy && pool);
    EXPECT_EQ(proxy->text(), QStringLiteral("http://u:********@127.0.0.1:3128"));
    dialog.findChild<QCheckBox*>(QStringLiteral("showPasswords"))->setChecked(true);
    EXPECT_EQ(proxy->text(), QStringLiteral("http://u:s3cret@127.0.0.1:3128"));
    pool->setText(QStringLiteral("ftp://nope"));
    dialog.accept();
    EXPECT_FALSE(home.Read("config/Setting.ini").contains("ftp://nope"));
    EXPECT_TRUE(
        dialog.findChild<QLabel*>(QStringLiteral("networkError"))->text().contains("SearchProxyPool"));
    pool->setText(QStringLiteral("socks5h://127.0.0.1:1080"));
    dialog.accept();
    const QByteArray saved = home.Read("config/Setting.ini");
    EXPECT_TRUE(saved.contains("Proxy=http://u:s3cret@127.0.0.1:3128\n")) << saved.toStdString();
    EXPECT_EQ(CurlSetup::Network().SearchPool(), QStringList{QStringLiteral("socks5h://127.0.0.1:1080")});
    CurlSetup::SetNetwork({});
}

}  // namespace
