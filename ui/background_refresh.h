// Keeps a window's content current while the program runs: a refresh at
// most every period (counted from the last load) and one each time the
// window is shown again.
#pragma once

#include <chrono>
#include <functional>

#include <QObject>
#include <QTimer>

class QWidget;

namespace tovik {

class TBackgroundRefresh : public QObject {
public:
    TBackgroundRefresh(QWidget& window, std::function<void()> refresh,
                       std::chrono::milliseconds period = std::chrono::minutes(10));

    // A load has just finished: the next periodic refresh is a whole period away.
    void Loaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& Window_;
    std::function<void()> Refresh_;
    QTimer Timer_;
    QTimer Soon_;  // one refresh for a showing that comes as several events
    bool ShownBefore_ = false;
};

}  // namespace tovik
