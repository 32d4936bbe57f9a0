#include "keyring_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

#include "busy_state.h"
#include "tovik_keychain_protector.h"
#include "tovik_theme.h"
#include "widget_factory.h"
#include "window_placement.h"

namespace tovik {

namespace {

constexpr int kQuietWaitMs = 300;  // an answer within this needs no window
constexpr int kPollMs = 30;

}  // namespace

// Runs before any other window or call exists: nothing else can happen in
// this loop but painting and the keyring's own prompt.
void AwaitKeyringShowingIt() {
    if (PrefetchedKeyAnswered()) return;
    QWidget window;
    SetUpWindow(window, "frmKeyringWait", QStringLiteral("TovikTodo"), 320, 90);
    QLabel* text = MakePlainLabel(
        &window, "WaitLabel", QCoreApplication::translate("KeyringWait", "Waiting for the keyring to unlock\u2026"));
    UseLabelFont(*text, 9, false);
    // As wide as its words need where a translation runs longer.
    const int textWidth = CaptionWidth(*text, text->text(), 288, 2);
    window.resize(textWidth + 32, 90);
    Place(*text, 16, 24, textWidth, 20);
    ShowBusy(*MakeBusyBar(window, QRect(16, 56, textWidth, 3)), window, true);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop] {
        if (PrefetchedKeyAnswered()) loop.quit();
    });
    poll.start(kPollMs);
    QTimer::singleShot(kQuietWaitMs, &window, [&window] {
        PlaceOnScreen(window);
        window.show();
    });
    loop.exec();
}

}  // namespace tovik
