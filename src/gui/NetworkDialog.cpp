#include "gui/NetworkDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/Session.h"
#include "lists/NetworkSettings.h"
#include "lists/Profile.h"
#include "net/CurlSetup.h"

NetworkDialog::NetworkDialog(Session& session, QWidget* parent) : QDialog(parent), session_(session) {
    setWindowTitle(tr("Network"));
    const NetworkSettings network = NetworkSettings::Load(session_.Settings());
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    const std::pair<const char*, QString> rows[] = {
        {"Proxy", tr("Proxy for everything")},
        {"SearchProxy", tr("Proxy for result pages")},
        {"ApiProxy", tr("Proxy for search APIs")},
        {"DownloadProxy", tr("Proxy for documents")},
        {"SearchProxyPool", tr("Proxy pool for result pages (comma-separated)")},
        {"NoProxy", tr("Hosts without proxy (comma-separated)")},
        {"CaBundle", tr("CA bundle (PEM file)")},
    };
    for (const auto& [key, label] : rows) {
        const QString name = QLatin1StringView(key);
        Field field{new QLineEdit(this), name, network.Value(name), network.Shown(name)};
        field.edit->setObjectName(name);
        field.edit->setText(field.masked);
        field.edit->setPlaceholderText(name == u"NoProxy" || name == u"CaBundle"
                                           ? QString()
                                           : QStringLiteral("socks5h://user:password@host:1080"));
        form->addRow(label, field.edit);
        fields_.append(field);
    }
    useEnvironment_ = new QCheckBox(
        tr("Use the proxies of the environment (http_proxy, no_proxy) where none is set"), this);
    useEnvironment_->setChecked(network.useEnvironmentProxy);
    layout->addWidget(useEnvironment_);
    auto* show = new QCheckBox(tr("Show passwords"), this);
    show->setObjectName(QStringLiteral("showPasswords"));
    connect(show, &QCheckBox::toggled, this, &NetworkDialog::ShowPasswords);
    layout->addWidget(show);
    // Refusals show here rather than in a box of their own: the field stays in view to be mended.
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("networkError"));
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: #b00020"));
    layout->addWidget(error_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &NetworkDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &NetworkDialog::reject);
    layout->addWidget(buttons);
    resize(qMax(sizeHint().width(), 640), sizeHint().height());
}

void NetworkDialog::ShowPasswords(bool shown) {
    for (const Field& field : fields_) {
        // Only a field the user has not edited changes face.
        if (field.edit->text() == (shown ? field.masked : field.stored))
            field.edit->setText(shown ? field.stored : field.masked);
    }
}

void NetworkDialog::accept() {
    const Profile settings = session_.Settings();
    NetworkSettings network = NetworkSettings::Load(settings);
    for (const Field& field : fields_) {
        const QString text = field.edit->text() == field.masked ? field.stored : field.edit->text();
        QString error;
        if (!network.SetValue(field.key, text, &error)) {
            field.edit->setFocus();
            error_->setText(tr("%1: %2").arg(field.key, error));
            return;
        }
    }
    network.useEnvironmentProxy = useEnvironment_->isChecked();
    QString error;
    if (!network.Save(settings, &error)) {
        error_->setText(tr("Setting.ini was not written: %1").arg(error));
        return;
    }
    CurlSetup::SetNetwork(network);
    QDialog::accept();
}
