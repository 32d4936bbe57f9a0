/*
 * Counts the calls that are out, so that overlapping ones share one busy bar; AttachBusyBar must
 * run before the first call.
 */
#include "session_dialog.h"

#include <QProgressBar>

#include "busy_state.h"
#include "window_placement.h"

namespace tovik {

TSessionDialog::TSessionDialog(QWidget* owner, TAccountSession& session) : QDialog(owner), Session_(&session) {
    // The account signed out or switched away: nothing of it stays open.
    connect(&session, &TAccountSession::destroyed, this, &QDialog::reject);
}

void TSessionDialog::OpenOnScreen(TSessionDialog& window) {
    window.setAttribute(Qt::WA_DeleteOnClose);
    PlaceOnScreen(window);
    window.open();
}

void TSessionDialog::AttachBusyBar() {
    BusyBar_ = MakeBusyBar(*this, QRect(0, 0, width(), 3));
}

void TSessionDialog::CallStarted() {
    if (++CallsOut_ == 1) ShowBusy(*BusyBar_, *this, true);
}

void TSessionDialog::CallEnded() {
    // With two calls out, the first to end leaves 1 and the bar stays; the count never drops below
    // zero.
    if (CallsOut_ > 0 && --CallsOut_ == 0) ShowBusy(*BusyBar_, *this, false);
}

}  // namespace tovik
