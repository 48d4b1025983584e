#pragma once

// CloudSettingsDialog: the administrators' choice of the cloud server, one
// radio button per server named after it. There is no Cancel button: Escape
// or closing the window rejects the dialog.

#include "utils/Cloud.h"

#include <QButtonGroup>
#include <QDialog>

#include <memory>

class QRadioButton;

namespace Ui {
class CloudSettingsDialog;
}

class CloudSettingsDialog : public QDialog {
    Q_OBJECT

public:
    CloudSettingsDialog(CloudServer::CloudServerIndex current, QWidget* parent);
    ~CloudSettingsDialog() override;

    // The checked server, -1 when none is checked.
    int GetServerIndex() const;

private:
    void initServer(QRadioButton* button, CloudServer::CloudServerIndex index,
                    CloudServer::CloudServerIndex current);

    std::unique_ptr<Ui::CloudSettingsDialog> mUi;
    QButtonGroup mGroup;
};
