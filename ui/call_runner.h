// Runs service calls on a worker thread, one at a time in the order they
// were asked for, and hands each outcome back on the owner's thread.
//
// What a caller may rely on:
// - `call` runs on a pool thread with a copy of the client bound to this
//   call's abandon flag; it touches no widget and no owner member, only
//   what it captured by value. It returns a value or throws; that is all a
//   worker does.
// - `done`, `failed` and `dropped` live on the owner's thread: they are run
//   and destroyed there, never on a worker.
// - Exactly one of them runs for every call: `done` with its value or
//   `failed` with what it threw, in the order the calls were asked for; or
//   `dropped` when the call was abandoned (Abandon(), or the runner's
//   destruction), saying whether its request may have left the machine.
// - `done` and `failed` are skipped when their `context` is gone by then;
//   `dropped` is told regardless: the owner of the runner hears it.
// - A call asked for from within an outcome waits behind those already
//   waiting.
// - A call abandoned after its request was sent is never sent again.
#pragma once

#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>

#include "tovik_api.h"

namespace tovik {

// How far an abandoned call had come.
enum class TDrop {
    NeverLeft,    // still waiting, or its request had not left: nothing reached the service
    MayHaveLeft,  // its request may have reached the service
};

class TCallRunner : public QObject {
public:
    using TDropped = std::function<void(TDrop)>;

    explicit TCallRunner(const TTovikApi& api);
    // Abandons what is out or waiting; each call's `dropped` is told.
    ~TCallRunner() override;
    TCallRunner(const TCallRunner&) = delete;
    TCallRunner& operator=(const TCallRunner&) = delete;

    // Runs `call` on the worker; then `done` with its value, or `failed`
    // with what it threw, on the owner's thread while `context` lives.
    template <class Call, class Done, class Failed>
    void Run(QObject* context, Call call, Done done, Failed failed, TDropped dropped = nullptr) {
        using TValue = std::invoke_result_t<Call, const TTovikApi&>;
        auto outcome = std::make_shared<TOutcome<TValue>>();
        TWork work = [call = std::move(call), outcome](const TTovikApi& api) mutable {
            try {
                if constexpr (std::is_void_v<TValue>) {
                    call(api);
                    outcome->Value.emplace(true);
                } else {
                    outcome->Value.emplace(call(api));
                }
            } catch (...) {
                outcome->Error = std::current_exception();
            }
        };
        TDeliver deliver = [done = std::move(done), failed = std::move(failed), outcome]() mutable {
            if (outcome->Error) return Rethrow(outcome->Error, failed);
            if constexpr (std::is_void_v<TValue>)
                done();
            else
                done(std::move(*outcome->Value));
        };
        Enqueue({std::move(work), std::move(deliver), std::move(dropped), context, context != nullptr});
    }

    // A call is out or waiting.
    bool Busy() const { return Running_.has_value() || !Waiting_.empty(); }
    // Told whenever Busy() changes.
    void OnBusyChanged(std::function<void(bool)> handler) { BusyChanged_ = std::move(handler); }
    // Ends the running call's transfer and drops every call; each one's
    // `dropped` is told, in the order they were asked for.
    void Abandon();

private:
    template <class T>
    struct TOutcome {
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> Value;
        std::exception_ptr Error;
    };
    using TWork = std::function<void(const TTovikApi&)>;
    using TDeliver = std::function<void()>;

    struct TCall {
        TWork Work;
        TDeliver Deliver;
        TDropped Dropped;
        QPointer<QObject> Context;
        bool HasContext = false;
    };

    template <class Failed>
    static void Rethrow(const std::exception_ptr& error, Failed& failed) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            failed(e);
        } catch (...) {
            failed(std::runtime_error("The call failed."));
        }
    }

    void Enqueue(TCall call);
    void StartNext();
    void Finished(std::uint64_t serial);
    void SetBusy(bool wasBusy);

    const TTovikApi& Api_;
    std::deque<TCall> Waiting_;
    std::optional<TCall> Running_;
    std::uint64_t Serial_ = 0;                     // the running call's
    std::shared_ptr<std::atomic<bool>> Abandon_;   // the running call's
    std::shared_ptr<std::atomic<bool>> Departed_;  // the running call's
    std::function<void(bool)> BusyChanged_;
};

}  // namespace tovik
