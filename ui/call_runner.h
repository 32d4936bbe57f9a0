// Runs a window's service calls on a worker thread, one at a time in the
// order they were asked for, and hands each outcome back on the window's
// thread. A runner that is gone, or that abandoned its calls, delivers
// nothing: the transfers end at once and their outcomes are dropped.
//
// What a caller may rely on:
// - `call` runs on a pool thread with a copy of the client bound to this
//   call's abandon flag; it touches no widget and no window member, only
//   what it captured by value.
// - `done` or `failed` (exactly one) runs on the owner's thread, in the
//   order the calls were asked for, and never after Abandon() or the
//   runner's destruction.
// - A call asked for from within `done` or `failed` waits behind those
//   already waiting.
// - A call abandoned after its request was sent is never sent again.
// - A call abandoned before its request could leave the machine (still
//   waiting, or not yet connected) tells its `unsent`, if it has one, from
//   within Abandon(); the runner's destruction tells nothing.
#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QObject>

#include "tovik_api.h"

namespace tovik {

class TCallRunner : public QObject {
public:
    // What a finished call leaves to be done on the window's thread.
    using TDelivery = std::function<void()>;
    // The part of a call that runs on the worker: only the client it is
    // given, and values it owns, may be touched there.
    using TWork = std::function<TDelivery(const TTovikApi&)>;

    TCallRunner(QObject* owner, const TTovikApi& api);
    ~TCallRunner() override;
    TCallRunner(const TCallRunner&) = delete;
    TCallRunner& operator=(const TCallRunner&) = delete;

    // Runs `call` on the worker; then `done` with its value, or `failed`
    // with what it threw, on the window's thread.
    // `unsent` is told instead when the call is abandoned before its
    // request could leave.
    template <class Call, class Done, class Failed>
    void Run(Call call, Done done, Failed failed, std::function<void()> unsent = nullptr) {
        Enqueue(std::move(unsent),
                [call = std::move(call), done = std::move(done),
                 failed = std::move(failed)](const TTovikApi& api) -> TDelivery {
                    try {
                        if constexpr (std::is_void_v<std::invoke_result_t<Call, const TTovikApi&>>) {
                            call(api);
                            return done;
                        } else {
                            auto value = std::make_shared<std::invoke_result_t<Call, const TTovikApi&>>(call(api));
                            return [done, value] { done(std::move(*value)); };
                        }
                    } catch (...) {
                        return [failed, error = std::current_exception()] { Rethrow(error, failed); };
                    }
                });
    }

    // A call is out or waiting.
    bool Busy() const { return Running_ || !Waiting_.empty(); }
    // Told whenever Busy() changes.
    void OnBusyChanged(std::function<void(bool)> handler) { BusyChanged_ = std::move(handler); }
    // Ends the running call's transfer, drops its outcome and every waiting call.
    void Abandon();

private:
    struct TCall {
        TWork Work;
        std::function<void()> Unsent;
    };

    template <class Failed>
    static void Rethrow(const std::exception_ptr& error, const Failed& failed) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            failed(e);
        } catch (...) {
            failed(std::runtime_error("The call failed."));
        }
    }

    void Enqueue(std::function<void()> unsent, TWork work);
    // Drops every call; the handlers of those that never left, in the order
    // asked for.
    std::vector<std::function<void()>> DropAll();
    void StartNext();
    void Finished(const std::shared_ptr<TDelivery>& delivery);

    const TTovikApi& Api_;
    std::deque<TCall> Waiting_;
    bool Running_ = false;
    std::shared_ptr<std::atomic<bool>> Abandon_;   // the running call's
    std::shared_ptr<std::atomic<bool>> Departed_;  // the running call's
    std::function<void()> Unsent_;                 // the running call's
    QObject* Watcher_ = nullptr;                   // the running call's; gone with it
    std::function<void(bool)> BusyChanged_;
};

}  // namespace tovik
