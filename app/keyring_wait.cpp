/*
 * Shows a small window while the keyring owes an answer, but only after 300 ms of waiting. Watch_
 * passes keyring events to Follow, which starts the delay or ends the wait, and the timer checks
 * once more before it shows the window. AwaitAnswer holds its caller in a nested event loop until
 * the answer, so timers and painting go on meanwhile.
 */
#include "keyring_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>

#include "busy_state.h"
#include "tovik_theme.h"
#include "widget_factory.h"
#include "window_placement.h"

namespace tovik {

namespace {

constexpr int kQuietWaitMs = 300;  // an answer within this needs no window

std::unique_ptr<QWidget> MakeWaitWindow() {
    auto window = std::make_unique<QWidget>();
    SetUpWindow(*window, "frmKeyringWait", QStringLiteral("TovikTodo"), 320, 90);
    QLabel* text =
        MakePlainLabel(window.get(), "WaitLabel",
                       QCoreApplication::translate("KeyringWait", "Waiting for the keyring to unlock\u2026"));
    UseLabelFont(*text, 9, false);
    // As wide as its words need where a translation runs longer.
    const int textWidth = CaptionWidth(*text, text->text(), 288, 2);
    window->resize(textWidth + 32, 90);
    Place(*text, 16, 24, textWidth, 20);
    ShowBusy(*MakeBusyBar(*window, QRect(16, 56, textWidth, 3)), *window, true);
    return window;
}

}  // namespace

// Watch_ is declared last, so Follow finds the window and the timer already built, and on
// destruction the watch goes before them.
TKeyringWait::TKeyringWait() : Window_(MakeWaitWindow()), Watch_([this](TKeyringEvent event) { Follow(event); }) {
    ShowLater_.setSingleShot(true);
    ShowLater_.setInterval(kQuietWaitMs);
    QObject::connect(&ShowLater_, &QTimer::timeout, Window_.get(), [this] {
        if (KeyringAnswered()) return;
        PlaceOnScreen(*Window_);
        Window_->show();
    });
    // A request may have been under way before the watch began, so its delay starts here.
    if (!KeyringAnswered()) ShowLater_.start();
}

TKeyringWait::~TKeyringWait() = default;

void TKeyringWait::Follow(TKeyringEvent event) {
    if (event == TKeyringEvent::Asking) {
        // A further request does not restart a running delay: with one at 0 ms and another at 200
        // ms, the window still comes at 300 ms.
        if (!ShowLater_.isActive() && !Window_->isVisible()) ShowLater_.start();
        return;
    }
    ShowLater_.stop();
    Window_->hide();
}

void TKeyringWait::AwaitAnswer() {
    if (KeyringAnswered()) return;
    QEventLoop loop;
    TKeyringWatch answered([&loop](TKeyringEvent event) {
        if (event != TKeyringEvent::Asking) loop.quit();
    });
    // Told once the loop turns: an answer that came just now is not missed.
    if (KeyringAnswered()) return;
    loop.exec();
}

}  // namespace tovik
