#include "call_runner.h"

#include <algorithm>

#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>

namespace tovik {

namespace {

// Each session has one call out at a time, and abandoned calls take up to a
// second to unwind: enough threads that no runner waits for another.
constexpr int kMinimumWorkers = 8;

}  // namespace

TCallRunner::TCallRunner(const TTovikApi& api) : Api_(api) {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(std::max(pool->maxThreadCount(), kMinimumWorkers));
}

TCallRunner::~TCallRunner() {
    BusyChanged_ = nullptr;
    Abandon();
}

void TCallRunner::Enqueue(TCall call) {
    const bool wasBusy = Busy();
    Waiting_.push_back(std::move(call));
    if (!Running_) StartNext();
    SetBusy(wasBusy);
}

void TCallRunner::SetBusy(bool wasBusy) {
    if (wasBusy != Busy() && BusyChanged_) BusyChanged_(Busy());
}

void TCallRunner::StartNext() {
    if (Waiting_.empty()) return;
    Running_ = std::move(Waiting_.front());
    Waiting_.pop_front();
    const std::uint64_t serial = ++Serial_;
    Abandon_ = std::make_shared<std::atomic<bool>>(false);
    Departed_ = std::make_shared<std::atomic<bool>>(false);
    auto promise = std::make_shared<QPromise<void>>();
    // Owned by the runner: a runner that is gone hears nothing more.
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, serial] {
        watcher->deleteLater();
        Finished(serial);
    });
    watcher->setFuture(promise->future());
    QThreadPool::globalInstance()->start(
        [promise, work = std::move(Running_->Work), api = Api_.Abandonable(Abandon_, Departed_)]() mutable {
            promise->start();
            work(api);
            work = nullptr;  // it holds only the call's own values
            promise->finish();
        });
}

void TCallRunner::Finished(std::uint64_t serial) {
    if (serial != Serial_ || !Running_) return;  // abandoned meanwhile
    TCall call = std::move(*Running_);
    Running_.reset();
    Abandon_.reset();
    Departed_.reset();
    // The outcome may ask for the next call; a waiting one goes first.
    StartNext();
    SetBusy(true);
    if (!call.HasContext || call.Context) call.Deliver();
}

void TCallRunner::Abandon() {
    const bool wasBusy = Busy();
    std::vector<std::pair<TDropped, TDrop>> told;
    if (Running_) {
        // Raised before the departure is read, as the worker marks the
        // departure before it reads the flag: seen down here, the request never goes.
        Abandon_->store(true);
        told.emplace_back(std::move(Running_->Dropped), Departed_->load() ? TDrop::MayHaveLeft : TDrop::NeverLeft);
        Running_.reset();
        ++Serial_;
    }
    for (TCall& call : Waiting_) told.emplace_back(std::move(call.Dropped), TDrop::NeverLeft);
    Waiting_.clear();
    Abandon_.reset();
    Departed_.reset();
    SetBusy(wasBusy);
    for (auto& [dropped, drop] : told)
        if (dropped) dropped(drop);
}

}  // namespace tovik
