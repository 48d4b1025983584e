#pragma once

// SignInDialog: asks for the e-mail address to work under. OK is offered only
// for a well-formed address.

#include <QDialog>

class QDialogButtonBox;
class QLineEdit;

namespace account {

class SignInDialog : public QDialog {
    Q_OBJECT

public:
    explicit SignInDialog(QWidget* parent = nullptr);

    QString Email() const;

private:
    QLineEdit* mEmail;
    QDialogButtonBox* mButtons;
};

} // namespace account
