#include "call_runner.h"

#include <algorithm>

#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>

namespace tovik {

namespace {

// Each window has one call out at a time, and abandoned calls take up to a
// second to unwind: enough threads that neither waits for another window.
constexpr int kMinimumWorkers = 8;

}  // namespace

TCallRunner::TCallRunner(QObject* owner, const TTovikApi& api) : QObject(owner), Api_(api) {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(std::max(pool->maxThreadCount(), kMinimumWorkers));
}

TCallRunner::~TCallRunner() {
    BusyChanged_ = nullptr;
    Abandon();
}

void TCallRunner::Enqueue(TWork work) {
    const bool wasBusy = Busy();
    Waiting_.push_back(std::move(work));
    if (!Running_) StartNext();
    if (!wasBusy && BusyChanged_) BusyChanged_(true);
}

void TCallRunner::StartNext() {
    if (Waiting_.empty()) return;
    TWork work = std::move(Waiting_.front());
    Waiting_.pop_front();
    Running_ = true;
    Abandon_ = std::make_shared<std::atomic<bool>>(false);
    auto delivery = std::make_shared<TDelivery>();
    auto promise = std::make_shared<QPromise<void>>();
    auto* watcher = new QFutureWatcher<void>(this);
    Watcher_ = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, delivery] {
        if (watcher != Watcher_) return;
        Finished(delivery);
    });
    watcher->setFuture(promise->future());
    QThreadPool::globalInstance()->start(
        [promise, delivery, work = std::move(work), api = Api_.Abandonable(Abandon_)]() mutable {
            promise->start();
            *delivery = work(api);
            work = nullptr;  // what the call held goes on this thread
            promise->finish();
        });
}

void TCallRunner::Finished(const std::shared_ptr<TDelivery>& delivery) {
    Watcher_->deleteLater();
    Watcher_ = nullptr;
    Abandon_.reset();
    Running_ = false;
    TDelivery deliver = std::move(*delivery);
    // The outcome may ask for the next call; a waiting one goes first.
    StartNext();
    if (!Busy() && BusyChanged_) BusyChanged_(false);
    if (deliver) deliver();
}

void TCallRunner::Abandon() {
    const bool wasBusy = Busy();
    Waiting_.clear();
    if (Abandon_) Abandon_->store(true);
    Abandon_.reset();
    delete Watcher_;  // its outcome is never delivered
    Watcher_ = nullptr;
    Running_ = false;
    if (wasBusy && BusyChanged_) BusyChanged_(false);
}

}  // namespace tovik
