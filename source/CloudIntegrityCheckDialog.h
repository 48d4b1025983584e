#pragma once

// CloudIntegrityCheckDialog: chooses what the cloud integrity scan checks
// (all of the library index or a range of it) and whether failing fixtures
// open in the workspace, up to a limit. Every opening starts from the form's
// settings; accepting writes the choice into the options record.

#include <QDialog>

#include <cstdint>

namespace Ui {
class CloudIntegrityCheckDialog;
}

struct CloudIntegrityCheckOptions {
    bool openFailed = false;
    bool limitOpen = false;
    std::int32_t openLimit = 10;
    bool scanRange = false;
    std::int32_t position = 0;
    std::int32_t rangeEnd = 0;
    std::int32_t batchSize = 20;
    std::int32_t failedCount = 0;
    // Entries checked so far in this scan.
    std::int32_t checkedCount = 0;
    std::int32_t totalCount = 0;
};

class CloudIntegrityCheckDialog : public QDialog {
    Q_OBJECT

public:
    CloudIntegrityCheckDialog(CloudIntegrityCheckOptions& options, QWidget* parent);
    ~CloudIntegrityCheckDialog() override;

public slots:
    void accept() override;

private:
    Ui::CloudIntegrityCheckDialog* mUi;
    CloudIntegrityCheckOptions& mOptions;
};
