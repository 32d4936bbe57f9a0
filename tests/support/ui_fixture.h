// Shared set-up of the window tests: a fresh HOME, a store sealed with a
// fixed key, a fake service and the client pointed at it.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

#include "account_session.h"
#include "fake_service.h"
#include "temp_home.h"
#include "test_accounts.h"
#include "tovik_api.h"
#include "tovik_store.h"

#include <ostream>

#include <QRect>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}

namespace tovik::test {

// Lets the event loop run until `done` holds or the deadline passes.
template <class Predicate>
bool WaitFor(Predicate done, int milliseconds = 30000) {
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return done();
}

struct WindowFixture {
    TempHome Home;
    FakeService Service;
    TTovikApi Api{Service.BaseUrl()};
    std::unique_ptr<TAccountStore> Store = std::make_unique<TAccountStore>(FixedKeyProtector());

    // The session of the account "tok" (user 1), made on first use; windows
    // of the account go before it.
    std::unique_ptr<TAccountSession> Session_;
    TAccountSession& Session() {
        if (!Session_) {
            if (Store->IndexOfUser(1) < 0) Store->Add("tok", MakeUser(1, "d@x.org"));
            Session_ = std::make_unique<TAccountSession>(*Store, Api, Store->Account(Store->IndexOfUser(1)));
        }
        return *Session_;
    }

    // How many requests the service had with this method and target.
    size_t Count(const std::string& method, const std::string& target) const { return Service.Count(method, target); }

    template <class T>
    static T* Child(const QWidget& window, const char* name) {
        return window.findChild<T*>(QLatin1String(name));
    }

    // Each named control stands at its rectangle, shown or not.
    struct Placed {
        const char* name;
        QRect at;
    };
    static void ExpectPlaced(const QWidget& window, std::initializer_list<Placed> layout) {
        for (const Placed& row : layout) {
            auto* control = Child<QWidget>(window, row.name);
            ASSERT_TRUE(control) << row.name;
            EXPECT_EQ(control->geometry(), row.at) << row.name;
        }
    }

    // The text a label shows, empty while it is hidden, and its colour.
    static QString ShownText(const QWidget& window, const char* name) {
        auto* label = Child<QLabel>(window, name);
        return label->isHidden() ? QString() : label->text();
    }
    static QColor TextColour(const QWidget& window, const char* name) {
        return Child<QWidget>(window, name)->palette().color(QPalette::WindowText);
    }

    // Waits, as a person would, until the window no longer shows that a
    // call is out: its outcome is then on screen.
    static void WaitIdle(const QWidget& window) {
        auto* bar = Child<QProgressBar>(window, "BusyBar");
        ASSERT_TRUE(bar) << "no busy bar";
        QDeadlineTimer deadline(60000);
        while (!bar->isHidden() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        ASSERT_TRUE(bar->isHidden()) << "the window stayed busy";
    }

    // Saves what the window shows to the tests' output folder, for a person to look at.
    static void SaveScreenshot(QWidget& window, const QString& name) {
        QDir().mkpath(QStringLiteral(TOVIK_TEST_OUTPUT_DIR));
        window.grab().save(QStringLiteral(TOVIK_TEST_OUTPUT_DIR) + "/" + name + ".png");
    }
};

// A test of one window class, built on first use with the fixture's store
// and client, and the readers of its status line. A dialog of one signed-in
// account gets a session of the account "tok" instead, and has loaded once
// when the test first sees it.
template <class Form>
class FormTest : public ::testing::Test, public WindowFixture {
protected:
    Form& Window() {
        if (Window_) return *Window_;
        if constexpr (std::is_constructible_v<Form, QWidget*, TAccountStore&, TTovikApi&>) {
            Window_ = std::make_unique<Form>(nullptr, *Store, Api);
        } else {
            Window_ = std::make_unique<Form>(nullptr, Session());
            WaitIdle(*Window_);
        }
        return *Window_;
    }

    template <class T>
    T* Get(const char* name) {
        return Child<T>(Window(), name);
    }
    QString Status() { return ShownText(Window(), "StatusLabel"); }
    void Settle() { WaitIdle(Window()); }
    QColor StatusColour() { return TextColour(Window(), "StatusLabel"); }

    std::unique_ptr<Form> Window_;
};

}  // namespace tovik::test
