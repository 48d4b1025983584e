#pragma once

// SoftwareUpdateDialog: shows the running version and a link, labelled with
// the published version, to its download page. Closing hides it; the main
// window keeps one for every showing.

#include <QDialog>

class QShowEvent;
class QString;
class UpdateChecker;

namespace Ui {
class SoftwareUpdateDialog;
}

class SoftwareUpdateDialog : public QDialog {
    Q_OBJECT

public:
    SoftwareUpdateDialog(const UpdateChecker* checker, QWidget* parent);
    ~SoftwareUpdateDialog() override;

    void refreshUpdateData();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OpenLink(const QString& link);

    Ui::SoftwareUpdateDialog* ui;
    const UpdateChecker* mChecker;
};
