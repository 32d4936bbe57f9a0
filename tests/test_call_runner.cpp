// The call runner alone, without a window: what an owner hears for a call
// abandoned at each stage, and on which thread the owner's closures go.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "call_runner.h"
#include "fake_service.h"
#include "ui_fixture.h"

using namespace tovik;
using namespace tovik::test;

namespace {

// What the owner heard of one call, and where its closures were destroyed.
struct Heard {
    int Done = 0;
    int Failed = 0;
    std::optional<TDrop> Dropped;
    // Atomic, since the probe's destructor writes these two from whichever thread lets go last,
    // while the test reads them on its own thread.
    std::atomic<int> ClosuresGone{0};
    std::atomic<int> GoneOffTheOwnersThread{0};
};

// Held only by the owner's closures: its destruction tells where they went.
class ClosureProbe {
public:
    ClosureProbe(Heard& heard, QThread* owner) : Heard_(heard), Owner_(owner) {}
    // Runs once per probe, when the last closure sharing it is destroyed, and compares the thread
    // of that moment with the one noted in Run.
    ~ClosureProbe() {
        ++Heard_.ClosuresGone;
        if (QThread::currentThread() != Owner_) ++Heard_.GoneOffTheOwnersThread;
    }

private:
    Heard& Heard_;
    QThread* Owner_;
};

class CallRunner : public ::testing::Test {
public:
    // Declared in order of need: the Api takes its address from the Service and the Runner takes
    // the Api, so they are destroyed with the Runner first.
    FakeService Service;
    TTovikApi Api{Service.BaseUrl()};
    std::unique_ptr<TCallRunner> Runner = std::make_unique<TCallRunner>(Api);

    // A call that asks the service for `target`, once `go` allows it.
    void Run(Heard& heard, const std::string& target, std::shared_ptr<std::atomic<bool>> go = nullptr) {
        // Run's own reference ends when it returns, so afterwards only the three outcome closures
        // keep the probe alive. The work closure does not capture it, because that one runs on a
        // worker and would blur the thread check.
        auto probe = std::make_shared<ClosureProbe>(heard, QThread::currentThread());
        Runner->Run(
            nullptr,
            [target, go](const TTovikApi& api) {
                while (go && !*go) QThread::msleep(5);
                return api.Get(target, "tok").dump();
            },
            [&heard, probe](const std::string&) { ++heard.Done; },
            [&heard, probe](const std::exception&) { ++heard.Failed; },
            [&heard, probe](TDrop drop) { heard.Dropped = drop; });
    }
};

}  // namespace

TEST_F(CallRunner, EachStageOfAbandoningTellsTheOwnerWhatItNeedsOnItsOwnThread) {
    Service.Route("GET", "/api/v1/stall", ScriptedReply::Failing(ScriptedReply::Fault::Stall));
    Service.Route("GET", "/api/v1/ok", ScriptedReply::Json(200, R"({"ok":true})"));
    struct Row {
        const char* name;
        // Brings the call to its stage and abandons it.
        std::function<void(CallRunner&, Heard&)> abandonAt;
        std::optional<TDrop> dropped;
        int done;
        int requests;  // that reached the service, of all the row's calls
    } rows[] = {
        {"while queued behind another",
         [](CallRunner& t, Heard& heard) {
             // A second owner, for the call ahead. Its drop must not be mixed up with the one of
             // the queued call in `heard`.
             Heard first;
             t.Run(first, "stall");
             t.Run(heard, "ok");
             // Once the stalled request is counted at the service, the first call is known to be
             // out and the second still waits its turn.
             ASSERT_TRUE(WaitFor([&] { return t.Service.Count("GET", "/api/v1/stall") == 1; }));
             t.Runner->Abandon();
             // No events are processed between Abandon and this check, so the drop closure must
             // have been called inside Abandon.
             EXPECT_EQ(first.Dropped, TDrop::MayHaveLeft) << "the one out";
         },
         TDrop::NeverLeft, 0, 1 /* the one out */},
        {"before its request leaves",
         [](CallRunner& t, Heard& heard) {
             // Shared with the work closure, which may still be reading it after this lambda
             // returns. Abandon comes while the work is held in its loop; only then is it let go,
             // and its request must still not reach the service.
             auto go = std::make_shared<std::atomic<bool>>(false);
             t.Run(heard, "ok", go);
             t.Runner->Abandon();
             *go = true;
         },
         TDrop::NeverLeft, 0, 0},
        {"after its request left",
         [](CallRunner& t, Heard& heard) {
             t.Run(heard, "stall");
             ASSERT_TRUE(WaitFor([&] { return t.Service.Count("GET", "/api/v1/stall") == 1; }));
             t.Runner->Abandon();
         },
         TDrop::MayHaveLeft, 0, 1},
        {"after it finished",
         [](CallRunner& t, Heard& heard) {
             t.Run(heard, "ok");
             // With the outcome already delivered, Abandon finds nothing to drop, so Dropped stays
             // empty.
             ASSERT_TRUE(WaitFor([&] { return heard.Done == 1; }));
             t.Runner->Abandon();
         },
         std::nullopt, 1, 1},
        {"the runner destroyed",
         [](CallRunner& t, Heard& heard) {
             t.Run(heard, "stall");
             ASSERT_TRUE(WaitFor([&] { return t.Service.Count("GET", "/api/v1/stall") == 1; }));
             t.Runner.reset();
         },
         TDrop::MayHaveLeft, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Service.ClearRequests();
        Runner = std::make_unique<TCallRunner>(Api);
        Heard heard;
        row.abandonAt(*this, heard);
        // Only when the pool is idle can no late request arrive, so the request count below is
        // final.
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000)) << "the transfers ended";
        // Delivers whatever the workers posted to this thread, so an outcome wrongly sent after a
        // drop would show in the counts.
        QCoreApplication::processEvents();
        EXPECT_EQ(heard.Dropped, row.dropped);
        EXPECT_EQ(heard.Done, row.done);
        EXPECT_EQ(heard.Failed, 0) << "an abandoned call never fails";
        EXPECT_EQ(Service.RequestCount(), static_cast<size_t>(row.requests));
        // The runner goes before the probe is counted, so that nothing it might still hold keeps
        // the closures alive.
        Runner.reset();
        EXPECT_EQ(heard.ClosuresGone, 1) << "done, failed and dropped held the probe together";
        EXPECT_EQ(heard.GoneOffTheOwnersThread, 0) << "never on a worker";
    }
}

TEST_F(CallRunner, OutcomesComeInOrderAndSkipAContextThatIsGone) {
    Service.Route("GET", "/api/v1/ok", ScriptedReply::Json(200, R"({"ok":true})"));
    std::string order;
    auto context = std::make_unique<QObject>();
    // Only b is tied to the context; a and c pass null and are reported regardless. The closure
    // keeps the bare `name` pointer, which is fine because it points to a string literal.
    for (const char* name : {"a", "b", "c"}) {
        QObject* owner = std::string(name) == "b" ? context.get() : nullptr;
        Runner->Run(
            owner, [](const TTovikApi& api) { return api.Get("ok", "tok").dump(); },
            [&order, name](const std::string&) { order += name; }, [](const std::exception&) {});
    }
    context.reset();  // b's window closed: its call still goes, its outcome is not shown
    // All three calls have to end, b's included, before the order and the count of three requests
    // mean anything.
    ASSERT_TRUE(WaitFor([&] { return !Runner->Busy(); }));
    EXPECT_EQ(order, "ac");
    EXPECT_EQ(Service.Count("GET", "/api/v1/ok"), 3u);
}
