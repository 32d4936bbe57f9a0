// The last finish or snooze, offered for taking back while its message shows.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <QElapsedTimer>
#include <QString>

#include "tovik_models.h"

namespace tovik {

class TTovikApi;

// One action that can be taken back, with what taking it back needs.
struct TUndoable {
    enum class TKind { Finish, Snooze };
    TKind Kind = TKind::Finish;
    int32_t Id = 0;
    std::string Title;
    std::string DueAt;  // as it was before a snooze; empty when it had none

    static TUndoable Finished(const TTodoItem& item) { return {TKind::Finish, item.Id, item.Title, std::string()}; }
    static TUndoable Snoozed(const TTodoItem& item) { return {TKind::Snooze, item.Id, item.Title, item.DueAt}; }
};

// What happened, for the status line: Finished "Call Sam".
QString UndoMessage(const TUndoable& action);

// The one service call that takes `action` back: a finished item is
// reopened; a snoozed one gets its old due time, or none when it had none.
void SendUndo(const TTovikApi& api, const std::string& token, const TUndoable& action);

class TUndoOffer {
public:
    // How long a message stays through reloads; after that a reload hides it.
    static constexpr std::chrono::milliseconds kMinimumShow{10000};

    void Offer(TUndoable action);
    // Ends the offer and hands out its action, if there was one.
    std::optional<TUndoable> Take();
    void Withdraw() { Action_.reset(); }
    bool Live() const { return Action_.has_value(); }
    // Offered less than `minimum` ago: a reload keeps its message.
    bool Held(std::chrono::milliseconds minimum = kMinimumShow) const;

private:
    std::optional<TUndoable> Action_;
    QElapsedTimer Shown_;
};

}  // namespace tovik
