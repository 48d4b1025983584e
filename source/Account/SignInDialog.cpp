/*
 * Builds the sign-in form: a wrapped explanation, an address field and OK/Cancel buttons in a
 * vertical layout. OK is enabled only while the trimmed text passes AccountService::IsValidEmail.
 * The caller runs exec and then reads Email.
 */
#include "source/Account/SignInDialog.h"

#include "source/Account/AccountService.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace account {

SignInDialog::SignInDialog(QWidget* parent)
    : QDialog(parent), mEmail(new QLineEdit(this)),
      mButtons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setObjectName(QStringLiteral("SignInDialog"));
    setWindowTitle(tr("Sign In"));
    auto* text = new QLabel(tr("Enter the e-mail address to work under.\n"
                               "The sign-in is kept on this computer only; "
                               "the fixture servers do not check it."),
                            this);
    text->setWordWrap(true);
    mEmail->setObjectName(QStringLiteral("emailEdit"));
    mEmail->setPlaceholderText(tr("name@example.com"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(mEmail);
    layout->addWidget(mButtons);
    QPushButton* ok = mButtons->button(QDialogButtonBox::Ok);
    // textChanged does not fire for the empty start text, so OK starts disabled by hand.
    ok->setEnabled(false);
    connect(mEmail, &QLineEdit::textChanged, ok, [ok](const QString& email) {
        // Trimmed, as Email returns it, so surrounding blanks do not keep OK disabled.
        ok->setEnabled(AccountService::IsValidEmail(email.trimmed()));
    });
    connect(mButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(mButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString SignInDialog::Email() const
{
    return mEmail->text().trimmed();
}

} // namespace account
