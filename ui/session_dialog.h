// What the windows of one account's session (crossed off, chat) share: they
// open without a loop of their own, close when the session ends, and show
// their busy bar while any call of theirs is out.
#pragma once

#include <exception>
#include <utility>

#include <QDialog>
#include <QPointer>

#include "account_session.h"
#include "status_line.h"

class QProgressBar;

namespace tovik {

class TSessionDialog : public QDialog {
public:
    bool Busy() const { return CallsOut_ > 0; }

protected:
    TSessionDialog(QWidget* owner, TAccountSession& session);

    // Shows `window` over its owner and returns at once; it goes once closed.
    static void OpenOnScreen(TSessionDialog& window);
    // The bar along the top edge, once the window has its size.
    void AttachBusyBar();
    void CallStarted();
    void CallEnded();

    // A call on the session with the busy bar shown until it ends; `done`
    // and `failed` run while the window lasts.
    template <class TCall, class TDone>
    void CallOut(TCall call, TDone done, TFailureHandler failed) {
        if (!Session_) return;
        CallStarted();
        Session_->Call(
            this, std::move(call),
            [this, done = std::move(done)](auto&&... value) {
                CallEnded();
                done(std::forward<decltype(value)>(value)...);
            },
            [this, failed = std::move(failed)](const std::exception& error) {
                CallEnded();
                failed(error);
            });
    }

    QPointer<TAccountSession> Session_;

private:
    int CallsOut_ = 0;
    QProgressBar* BusyBar_ = nullptr;
};

}  // namespace tovik
