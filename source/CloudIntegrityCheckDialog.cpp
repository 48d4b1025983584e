/*
 * Shows the scan options form sized by the record's total and, on OK, checks the chosen range and
 * writes the choice back into the record, which is held by reference so the caller reads it once
 * exec returns Accepted. The counters a scan builds up are reset in the same step.
 */
#include "source/CloudIntegrityCheckDialog.h"

#include "ui_CloudIntegrityCheckDialog.h"

namespace {
constexpr int kBatchSize = 20;
}

CloudIntegrityCheckDialog::CloudIntegrityCheckDialog(CloudIntegrityCheckOptions& options, QWidget* parent)
    : QDialog(parent), mUi(new Ui::CloudIntegrityCheckDialog), mOptions(options)
{
    mUi->setupUi(this);
    // The highest index position: with a total of 50 both spin boxes run from 0 to 49.
    const int last = mOptions.totalCount - 1;
    mUi->countLabel->setText(QStringLiteral("(%1)").arg(mOptions.totalCount));
    // Unticking Scan All enables the range and moves its end to the last position, so a fresh
    // range reaches to the end of the index.
    connect(mUi->scanAllCheckBox, &QCheckBox::stateChanged, this, [this, last](int state) {
        mUi->rangeWidget->setEnabled(state == Qt::Unchecked);
        if (state == Qt::Unchecked)
            mUi->endSpinBox->setValue(last);
    });
    connect(mUi->openFailedCheckBox, &QCheckBox::stateChanged, this, [this](int state) {
        mUi->limitWidget->setEnabled(state == Qt::Checked);
    });
    connect(mUi->limitOpenCheckBox, &QCheckBox::stateChanged, this, [this](int state) {
        mUi->limitOpenSpinBox->setEnabled(state == Qt::Checked);
    });
    mUi->startSpinBox->setMaximum(last);
    mUi->endSpinBox->setMaximum(last);
    mUi->errorLabel->setText(QString());
    mUi->openFailedCheckBox->setChecked(false);
    mUi->limitWidget->setEnabled(false);
}

CloudIntegrityCheckDialog::~CloudIntegrityCheckDialog()
{
    delete mUi;
}

void CloudIntegrityCheckDialog::accept()
{
    const bool scanAll = mUi->scanAllCheckBox->isChecked();
    const int start = scanAll ? 0 : mUi->startSpinBox->value();
    const int end = scanAll ? mOptions.totalCount - 1 : mUi->endSpinBox->value();
    // A reversed range such as 30 to 10 is refused and the dialog stays open; equal start and end
    // check one entry.
    if (start > end) {
        mUi->rangeWidget->setStyleSheet(QStringLiteral("background-color:red;"));
        mUi->errorLabel->setText(QStringLiteral("<font color='red'>")
                                 + tr("Start of range greater than end of range ")
                                 + QStringLiteral("</font>"));
        return;
    }
    mOptions.openFailed = mUi->openFailedCheckBox->isChecked();
    mOptions.limitOpen = mUi->limitOpenCheckBox->isChecked();
    // With the limit off, openLimit keeps whatever value it held before.
    if (mOptions.limitOpen)
        mOptions.openLimit = mUi->limitOpenSpinBox->value();
    mOptions.scanRange = !scanAll;
    mOptions.position = start;
    mOptions.rangeEnd = end;
    mOptions.batchSize = kBatchSize;
    // The counters restart here so a rerun with the same record reports only its own results.
    mOptions.failedCount = 0;
    mOptions.checkedCount = 0;
    QDialog::accept();
}
