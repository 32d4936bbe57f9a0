// Acts on the next modal dialog from inside its own event loop, the way a
// person would: queue the action before the call that opens the dialog,
// then check that it ran.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace tovik::test {

class ModalDriver {
public:
    using Action = std::function<void(QWidget*)>;

    // Whatever has not run yet is dropped with the driver.
    ~ModalDriver() { *Dropped_ = true; }

    // Runs `action` with the first visible modal widget other than `except`
    // that appears within five seconds.
    void WhenModal(Action action, QWidget* except = nullptr) {
        Ran_ = std::make_shared<bool>(false);
        auto ran = Ran_;
        Await(Dropped_, except, [ran, action](QWidget* modal) {
            *ran = true;
            action(modal);
        });
    }
    // Whether the action ran; a dialog opened without a loop of its own
    // (open()) is given up to five seconds to show.
    bool Ran() const {
        QElapsedTimer clock;
        clock.start();
        while (!(Ran_ && *Ran_) && Ran_ && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        return Ran_ && *Ran_;
    }

    // Answers the next dialogs in turn, one action each; Answered() counts
    // those that ran.
    void WhenModals(std::vector<Action> actions) {
        Answered_ = std::make_shared<int>(0);
        AnswerNext(Dropped_, std::make_shared<std::vector<Action>>(std::move(actions)), Answered_);
    }
    int Answered() const { return Answered_ ? *Answered_ : 0; }

private:
    static void Await(std::shared_ptr<bool> dropped, QWidget* except, Action action) {
        auto* timer = new QTimer(qApp);
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [=]() {
            QWidget* modal = QApplication::activeModalWidget();
            const bool found = !*dropped && modal && modal != except && modal->isVisible();
            if (found || *dropped || clock->elapsed() > 5000) {
                timer->stop();
                timer->deleteLater();
            }
            if (found) action(modal);
        });
        timer->start();
    }

    static void AnswerNext(std::shared_ptr<bool> dropped, std::shared_ptr<std::vector<Action>> actions,
                           std::shared_ptr<int> answered) {
        if (static_cast<size_t>(*answered) >= actions->size()) return;
        Await(dropped, nullptr, [=](QWidget* dialog) {
            const Action action = (*actions)[(*answered)++];
            AnswerNext(dropped, actions, answered);  // waits for the dialog after this one
            action(dialog);
        });
    }

    std::shared_ptr<bool> Dropped_ = std::make_shared<bool>(false);
    std::shared_ptr<bool> Ran_;
    std::shared_ptr<int> Answered_;
};

}  // namespace tovik::test
