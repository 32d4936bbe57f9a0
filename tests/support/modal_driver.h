// Acts on the next modal dialog from inside its own event loop, the way a
// person would: queue the action before the call that opens the dialog,
// then check that it ran.
#pragma once

#include <functional>
#include <memory>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace tovik::test {

class ModalDriver {
public:
    // Runs `action` with the first visible modal widget other than `except`
    // that appears within five seconds.
    void WhenModal(std::function<void(QWidget*)> action, QWidget* except = nullptr) {
        Ran_ = std::make_shared<bool>(false);
        auto ran = Ran_;
        auto* timer = new QTimer(qApp);
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [=]() {
            QWidget* modal = QApplication::activeModalWidget();
            const bool found = modal && modal != except && modal->isVisible();
            if (found || clock->elapsed() > 5000) {
                timer->stop();
                timer->deleteLater();
            }
            if (found) {
                *ran = true;
                action(modal);
            }
        });
        timer->start();
    }

    bool Ran() const { return Ran_ && *Ran_; }

private:
    std::shared_ptr<bool> Ran_;
};

}  // namespace tovik::test
