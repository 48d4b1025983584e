/*
 * Each radio button is labelled with its server's name, checked when it is the current server, and
 * added to the group under that server's index, so the group's checked id is the chosen server.
 */
#include "source/CloudSettingsDialog.h"

#include "ui_CloudSettingsDialog.h"

CloudSettingsDialog::CloudSettingsDialog(CloudServer::CloudServerIndex current, QWidget* parent)
    : QDialog(parent), mUi(std::make_unique<Ui::CloudSettingsDialog>())
{
    mUi->setupUi(this);
    initServer(mUi->rbServer1, CloudServer::Production, current);
    initServer(mUi->rbServer2, CloudServer::Public, current);
    initServer(mUi->rbServer3, CloudServer::Dev, current);
}

CloudSettingsDialog::~CloudSettingsDialog() = default;

int CloudSettingsDialog::GetServerIndex() const
{
    return mGroup.checkedId();
}

void CloudSettingsDialog::initServer(QRadioButton* button, CloudServer::CloudServerIndex index,
                                     CloudServer::CloudServerIndex current)
{
    if (index == current)
        button->setChecked(true);
    button->setText(CloudServer::getServerName(index));
    mGroup.addButton(button, index);
}
