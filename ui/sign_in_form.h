// The sign-in window, which is also the accounts window: sign in with an
// emailed code or a password, and pick or sign out a remembered account.
#pragma once

#include <functional>
#include <string>

#include <QDialog>

#include "account_notices.h"
#include "status_line.h"
#include "tovik_models.h"

namespace tovik {

class TAccountStore;
class TCallRunner;
class TSessionHost;
class TTovikApi;
}  // namespace tovik

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tovik {

class TfrmSignIn : public QDialog, public TStatusLine {
public:
    // Runs the window modally; true when the store now has a usable active account.
    static bool SignIn(QWidget* owner, TAccountStore& store, const TTovikApi& api, const TAccountNotices& notices = {});
    // Runs it as "Accounts"; true when the active account changed or one was chosen.
    static bool ManageAccounts(QWidget* owner, TAccountStore& store, const TTovikApi& api,
                               const TAccountNotices& notices = {});

    // Opens it as "Accounts" over `owner` and returns at once; switching and
    // signing out go through `host`. `changed` runs once it has closed, when
    // the active account changed or one was chosen.
    static void OpenAccounts(QWidget* owner, TSessionHost& host, const TAccountNotices& notices,
                             std::function<void()> changed);

    TfrmSignIn(QWidget* owner, TAccountStore& store, const TTovikApi& api, TSessionHost* host = nullptr);

    // Shows the notice handed over now, and hands on a sign-in whose account
    // could not be remembered.
    void UseAccountNotices(const TAccountNotices& notices);

    bool AccountChosen() const { return AccountChosen_; }
    bool Busy() const;

protected:
    void StatusLineChanged() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildUI();
    void Relayout();
    void RefreshAccounts();
    void EnterCodeStep();

    void Remember(const std::string& token, const TApiUser& user);
    void SignInFailed(const std::exception& error, const QString& address);
    void SignedIn(const std::string& token, const TApiUser& user);

    void PrimaryClick();
    void SwitchModeClick();
    void UseAccountClick();
    void RemoveAccountClick();

    TAccountStore& Store_;
    TSessionHost* Host_ = nullptr;
    TAccountNotices Notices_;
    TCallRunner* Calls_ = nullptr;
    bool AccountChosen_ = false;
    bool PasswordMode_ = false;
    bool CodeSent_ = false;

    QLabel* TitleLabel = nullptr;
    QLabel* TaglineLabel = nullptr;
    QLabel* EmailCaption = nullptr;
    QLineEdit* EmailEdit = nullptr;
    QLabel* SecondCaption = nullptr;
    QLineEdit* SecondEdit = nullptr;
    QPushButton* PrimaryButton = nullptr;
    QPushButton* SwitchButton = nullptr;
    QLabel* StatusLabel = nullptr;
    QLabel* ListCaption = nullptr;
    QListWidget* AccountList = nullptr;
    QPushButton* UseButton = nullptr;
    QPushButton* SignOutButton = nullptr;
    QPushButton* CloseButton = nullptr;
};

}  // namespace tovik
