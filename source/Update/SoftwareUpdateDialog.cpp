/*
 * Shows the current version and the available update, reading both again from the UpdateChecker
 * each time the dialog appears. The update link opens through a checked path instead of letting
 * the label open it.
 */
#include "source/Update/SoftwareUpdateDialog.h"

#include "source/Update/UpdateChecker.h"
#include "ui_SoftwareUpdateDialog.h"

#include <QDesktopServices>
#include <QUrl>

SoftwareUpdateDialog::SoftwareUpdateDialog(const UpdateChecker* checker, QWidget* parent)
    : QDialog(parent), ui(new Ui::SoftwareUpdateDialog), mChecker(checker)
{
    ui->setupUi(this);
    setModal(true);
    setWindowTitle(tr("Software Update"));
    // Hiding keeps the dialog alive so it can be shown again.
    connect(ui->closeButton, &QAbstractButton::clicked, this, &QWidget::hide);
    // The link comes from the network: it opens only through our own check.
    ui->updateVersionLabel->setOpenExternalLinks(false);
    connect(ui->updateVersionLabel, &QLabel::linkActivated, this, &SoftwareUpdateDialog::OpenLink);
}

SoftwareUpdateDialog::~SoftwareUpdateDialog()
{
    delete ui;
}

void SoftwareUpdateDialog::refreshUpdateData()
{
    // The version and the link are both HTML-escaped before going into the rich-text label, so
    // their text cannot add markup. With no link, only the version is shown.
    const QString version = mChecker->getUpdateVersionString().toHtmlEscaped();
    const QString& link = mChecker->getUpdateLinkUrlString();
    const QString shown = link.isEmpty()
        ? version
        : QStringLiteral("<a href=\"%1\"><span style=\" text-decoration: underline; "
                         "color:#007af4;\">%2</span></a>")
              .arg(link.toHtmlEscaped(), version);
    ui->updateVersionLabel->setText(
        QStringLiteral("<html><head/><body><p align=\"center\">%1</p></body></html>").arg(shown));
    ui->versionLabel->setText(QStringLiteral("v %1").arg(mChecker->getCurrentVersionString()));
}

void SoftwareUpdateDialog::showEvent(QShowEvent* event)
{
    refreshUpdateData();
    QDialog::showEvent(event);
}

void SoftwareUpdateDialog::OpenLink(const QString& link)
{
    const QUrl url(link, QUrl::StrictMode);
    // The link opens only when UpdateChecker::IsSafeLink accepts the strictly parsed URL;
    // otherwise the click does nothing.
    if (UpdateChecker::IsSafeLink(url))
        QDesktopServices::openUrl(url);
}
