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
    DropAll();  // the owner is going: no one is told
}

void TCallRunner::Enqueue(std::function<void()> unsent, TWork work) {
    const bool wasBusy = Busy();
    Waiting_.push_back({std::move(work), std::move(unsent)});
    if (!Running_) StartNext();
    if (!wasBusy && BusyChanged_) BusyChanged_(true);
}

void TCallRunner::StartNext() {
    if (Waiting_.empty()) return;
    TWork work = std::move(Waiting_.front().Work);
    Unsent_ = std::move(Waiting_.front().Unsent);
    Waiting_.pop_front();
    Running_ = true;
    Abandon_ = std::make_shared<std::atomic<bool>>(false);
    Departed_ = std::make_shared<std::atomic<bool>>(false);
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
        [promise, delivery, work = std::move(work), api = Api_.Abandonable(Abandon_, Departed_)]() mutable {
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
    Departed_.reset();
    Unsent_ = nullptr;
    Running_ = false;
    TDelivery deliver = std::move(*delivery);
    // The outcome may ask for the next call; a waiting one goes first.
    StartNext();
    if (!Busy() && BusyChanged_) BusyChanged_(false);
    if (deliver) deliver();
}

void TCallRunner::Abandon() {
    const bool wasBusy = Busy();
    const std::vector<std::function<void()>> unsent = DropAll();
    if (wasBusy && BusyChanged_) BusyChanged_(false);
    for (const auto& tell : unsent) tell();
}

std::vector<std::function<void()>> TCallRunner::DropAll() {
    std::vector<std::function<void()>> unsent;
    // Raised before the departure is read, as the worker marks the departure
    // before it reads the flag: seen down here, the request never goes.
    if (Abandon_) Abandon_->store(true);
    if (Departed_ && !Departed_->load() && Unsent_) unsent.push_back(std::move(Unsent_));
    for (TCall& call : Waiting_)
        if (call.Unsent) unsent.push_back(std::move(call.Unsent));
    Waiting_.clear();
    Abandon_.reset();
    Departed_.reset();
    Unsent_ = nullptr;
    delete Watcher_;  // its outcome is never delivered
    Watcher_ = nullptr;
    Running_ = false;
    return unsent;
}

}  // namespace tovik
