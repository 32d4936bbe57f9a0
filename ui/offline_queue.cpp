#include "offline_queue.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include <QCoreApplication>

#include "call_runner.h"
#include "failure_kind.h"
#include "failure_words.h"
#include "status_line.h"
#include "text_utils.h"
#include "tovik_api.h"

namespace tovik {

namespace {

QString UnreadableText() {
    return QCoreApplication::translate("TOfflineQueue", "The changes waiting to be sent could not be read.");
}

QString NoKeyText() {
    return QCoreApplication::translate("TOfflineQueue",
                                       "The changes waiting to be sent will be read once the keyring is unlocked.");
}

TItemWaiting ShownAs(TPendingChange::TKind kind) {
    switch (kind) {
        case TPendingChange::TKind::Finish:
            return TItemWaiting::ToFinish;
        case TPendingChange::TKind::Delete:
            return TItemWaiting::ToDelete;
        default:
            return TItemWaiting::ToChange;
    }
}

QString RefusedText(const TPendingChange& change, const std::exception& error) {
    const auto* api = dynamic_cast<const ETovikApi*>(&error);
    const QString title = IsolatedUtf8(change.Title);
    if (api && api->IsOffline())
        return QCoreApplication::translate("TOfflineQueue", "\"%1\" may not have been sent: %2")
            .arg(title, FailureText(error));
    return QCoreApplication::translate("TOfflineQueue", "\"%1\" could not be sent: %2").arg(title, FailureText(error));
}

}  // namespace

void SendChange(const TTovikApi& api, const std::string& token, const TPendingChange& change) {
    using TKind = TPendingChange::TKind;
    switch (change.Kind) {
        case TKind::Add:
            api.AddTask(token, change.Title, change.Due);
            return;
        case TKind::Finish:
            api.CompleteTask(token, change.Id);
            return;
        case TKind::Snooze:
            api.SnoozeTask(token, change.Id, change.Duration);
            return;
        case TKind::Update:
            api.UpdateTask(token, change.Id, change.NewTitle, change.NotesChanged ? change.Notes : NotesUnchanged,
                           change.Due, change.ClearDue);
            return;
        case TKind::Progress:
            api.AddProgress(token, change.Id, change.Notes, change.Blocks);
            return;
        case TKind::Reopen:
            api.ReopenTask(token, change.Id);
            return;
        case TKind::Delete:
            api.DeleteTask(token, change.Id);
            return;
    }
}

bool MayWaitForService(const std::exception& error) {
    // A certificate that did not pass or a proxy that would not open the way
    // stops a call before its request leaves, as no connection does.
    const TFailureKind kind = FailureKindOf(error);
    return kind == TFailureKind::Unreachable || kind == TFailureKind::NotTrusted || kind == TFailureKind::ProxyFailed;
}

QString WaitingText(size_t count) {
    const int n = static_cast<int>(count);
    return n == 1 ? QCoreApplication::translate("TOfflineQueue", "1 change waiting to be sent")
                  : QCoreApplication::translate("TOfflineQueue", "%n changes waiting to be sent", nullptr, n);
}

QString ChangeWaitingText() {
    return QCoreApplication::translate("TOfflineQueue", "This change is waiting to be sent.");
}

QString WaitingAddText(const QString& title) {
    return QCoreApplication::translate("TOfflineQueue", "\"%1\" is waiting to be sent to Tovik.").arg(title);
}

QString UnkeptAddText(const QString& title, const QString& problem) {
    return QCoreApplication::translate("TOfflineQueue",
                                       "\"%1\" is waiting to be sent to Tovik, but only while TovikTodo runs: %2")
        .arg(title, problem);
}

QString DoubtText(const TPendingChange& change) {
    return QCoreApplication::translate("TOfflineQueue", "\"%1\" may not have been sent to Tovik.")
        .arg(IsolatedUtf8(change.Title));
}

void TOfflineQueue::Follow(const std::string& email) {
    if (Followed_ && email == Email_) return;
    if (Sending_) Abandoned();  // what is left belongs to the account followed before
    Followed_ = true;
    Email_ = email;
    Changes_.clear();
    Unwritten_ = {};
    Unread_ = false;
    if (email.empty()) return;
    Commit();
}

namespace {

// An open item, or another add, that an add could be taken for.
bool LooksLike(const TPendingChange& add, const std::string& title, bool undated) {
    return add.Title == title && add.Due.empty() == undated;
}

int32_t CountLike(const TTodoItems& items, const TPendingChange& add) {
    return static_cast<int32_t>(std::count_if(items.begin(), items.end(), [&](const TTodoItem& item) {
        return LooksLike(add, item.Title, item.DueAt.empty());
    }));
}

int32_t CountLike(const TPendingChanges& adds, const TPendingChange& add) {
    return static_cast<int32_t>(std::count_if(adds.begin(), adds.end(), [&](const TPendingChange& other) {
        return LooksLike(add, other.Title, other.Due.empty());
    }));
}

bool IsSendingLike(const TPendingChange& change, const TPendingChange& add) {
    return change.Kind == TPendingChange::TKind::Add && change.State == TPendingChange::TState::Sending &&
           change.Key != add.Key && LooksLike(change, add.Title, add.Due.empty());
}

}  // namespace

bool TOfflineQueue::ApplyUnwritten(TPendingChanges& changes) const {
    bool changed = false;
    const auto has = [](const std::vector<std::string>& keys, const std::string& key) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    const auto answered = std::remove_if(changes.begin(), changes.end(), [&](const TPendingChange& change) {
        return has(Unwritten_.Removed, change.Key);
    });
    changed = answered != changes.end();
    changes.erase(answered, changes.end());
    for (TPendingChange& change : changes) {
        if (change.State != TPendingChange::TState::Sending || !has(Unwritten_.BackToWait, change.Key)) continue;
        change.State = TPendingChange::TState::Waiting;
        changed = true;
    }
    // Held alone, an add was counted in memory already.
    for (const TPendingChange& added : Unwritten_.Added)
        for (TPendingChange& change : changes)
            if (IsSendingLike(change, added) && !HeldAlone(change.Key)) {
                ++change.SameTitled;
                changed = true;
            }
    for (const TPendingChange& kept : Unwritten_.Changes) {
        const bool there = std::any_of(changes.begin(), changes.end(),
                                       [&](const TPendingChange& change) { return change.Key == kept.Key; });
        if (there) continue;
        changes.push_back(kept);
        changed = true;
    }
    return changed;
}

bool TOfflineQueue::Commit(const std::function<bool(TPendingChanges&)>& step) {
    if (Email_.empty()) return false;
    TPendingChanges changes;
    const TOutboxEdit edit = Outbox_.Edit(
        Email_,
        [&](TPendingChanges& file) {
            bool changed = ApplyUnwritten(file);
            if (step) changed = step(file) || changed;
            return changed;
        },
        changes);
    if (edit.Read == TSealedRead::NoKey) {
        // Left where it is: the key may come later in the run. A write would
        // replace what it holds.
        Unread_ = true;
        Problem_ = NoKeyText();
        Changes_ = Unwritten_.Changes;
        if (step) step(Changes_);
        return false;
    }
    const bool wasUnread = std::exchange(Unread_, false);
    // Set aside by the read, what it may hold is not replaced by the changes made next.
    if (edit.Read != TSealedRead::Opened) Problem_ = UnreadableText();
    Changes_ = std::move(changes);
    if (edit.Written) {
        Unwritten_ = {};
        if (wasUnread && Problem_ == NoKeyText()) Problem_.clear();
        return true;
    }
    Problem_ = QCoreApplication::translate("TOfflineQueue",
                                           "The changes waiting to be sent could not be kept for the next start: %1")
                   .arg(TranslatedFailure(QString::fromStdString(edit.Problem)));
    return false;
}

bool TOfflineQueue::ReadWhenKeyComes() {
    if (!Unread_) return false;
    // The file's changes go first; those made meanwhile follow, in the file too.
    Commit();
    return !Unread_;
}

bool TOfflineQueue::ChangeWaits(int32_t id) const {
    return std::any_of(Changes_.begin(), Changes_.end(), [id](const TPendingChange& change) {
        return change.Kind != TPendingChange::TKind::Add && change.Id == id;
    });
}

bool TOfflineQueue::Keep(TPendingChange change) {
    if (change.Key.empty()) change.Key = TOutbox::NewKey();
    change.State = TPendingChange::TState::Waiting;
    Unwritten_.Changes.push_back(std::move(change));
    if (Email_.empty()) {
        Changes_.push_back(Unwritten_.Changes.back());
        return false;
    }
    return Commit();
}

void TOfflineQueue::ShowOn(TTodoItems& rows) const {
    int32_t added = 0;
    for (const TPendingChange& change : Changes_) {
        if (change.Kind != TPendingChange::TKind::Add) {
            for (TTodoItem& item : rows) {
                if (item.Id != change.Id) continue;
                item.Waiting = ShownAs(change.Kind);
                if (change.Kind != TPendingChange::TKind::Update) continue;
                if (!change.NewTitle.empty()) item.Title = change.NewTitle;
                if (change.NotesChanged) item.Notes = change.Notes;
            }
            continue;
        }
        TTodoItem item;
        item.Id = --added;  // no id before the service gives one; each row its own
        item.Title = change.Title;
        item.Waiting = TItemWaiting::ToAdd;
        rows.push_back(std::move(item));
    }
}

bool TOfflineQueue::HasToSend() const {
    return std::any_of(Changes_.begin(), Changes_.end(),
                       [](const TPendingChange& change) { return change.State != TPendingChange::TState::InDoubt; });
}

TPendingChanges TOfflineQueue::Doubts() const {
    TPendingChanges doubts;
    for (const TPendingChange& change : Changes_)
        if (change.State == TPendingChange::TState::InDoubt) doubts.push_back(change);
    return doubts;
}

void TOfflineQueue::SendAgain(const std::string& key) {
    Commit([&](TPendingChanges& file) {
        for (TPendingChange& change : file) {
            if (change.Key != key || change.State != TPendingChange::TState::InDoubt) continue;
            change.State = TPendingChange::TState::Waiting;
            return true;
        }
        return false;
    });
}

void TOfflineQueue::Forget(const std::string& key) {
    Commit([&](TPendingChanges& file) {
        const auto doubt = std::find_if(file.begin(), file.end(), [&](const TPendingChange& change) {
            return change.Key == key && change.State == TPendingChange::TState::InDoubt;
        });
        if (doubt == file.end()) return false;
        file.erase(doubt);
        return true;
    });
}

namespace {

bool Has(const TTodoItems& items, const std::function<bool(const TTodoItem&)>& test) {
    return std::any_of(items.begin(), items.end(), test);
}

// Whether `fresh` shows that `change` was carried out, as far as a list of
// open items can tell; a change it cannot tell is not taken as carried out.
// An add is shown by an item of its title beyond those it knew of, and
// beyond those already taken for adds like it (`claimed`).
bool ListShows(const TTodoItems& fresh, const TPendingChange& change, int32_t claimed) {
    using TKind = TPendingChange::TKind;
    const auto isItem = [&](const TTodoItem& item) { return item.Id == change.Id; };
    switch (change.Kind) {
        case TKind::Add:
            return CountLike(fresh, change) > change.SameTitled + claimed;
        case TKind::Finish:
        case TKind::Delete:
            return !Has(fresh, isItem);
        case TKind::Reopen:
            return Has(fresh, isItem);
        case TKind::Update:
            if (change.NewTitle.empty() && !change.NotesChanged && !change.ClearDue) return false;
            return Has(fresh, [&](const TTodoItem& item) {
                return isItem(item) && (change.NewTitle.empty() || item.Title == change.NewTitle) &&
                       (!change.NotesChanged || item.Notes == change.Notes) && (!change.ClearDue || item.DueAt.empty());
            });
        case TKind::Snooze:
        case TKind::Progress:
            return false;
    }
    return false;
}

}  // namespace

void TOfflineQueue::Settle(const TTodoItems& fresh) {
    Commit([&](TPendingChanges& file) {
        bool changed = false;
        TPendingChanges shown;  // adds taken as arrived, each for one item
        for (auto change = file.begin(); change != file.end();) {
            if (change->State != TPendingChange::TState::Sending) {
                ++change;
                continue;
            }
            changed = true;
            if (ListShows(fresh, *change, CountLike(shown, *change))) {
                if (change->Kind == TPendingChange::TKind::Add) shown.push_back(*change);
                change = file.erase(change);
                continue;
            }
            change->State = TPendingChange::TState::InDoubt;
            ++change;
        }
        return changed;
    });
}

void TOfflineQueue::Send(TCallRunner& runner, std::string token, const TTodoItems* fresh, TSendEnd end) {
    if (Sending_ || Email_.empty()) return;
    TOutbox::TSendLock lock = TOutbox::TrySendLock(Email_);
    if (lock.Kind == TOutbox::TSendLock::TKind::HeldElsewhere) {
        Commit();  // what the other program left, to show
        end.Deferred(QString(), {});
        return;
    }
    Sending_ = true;
    ++Run_;
    SendLock_ = std::move(lock.Lock);  // none where no lock file can be had: no file either
    Runner_ = &runner;
    Token_ = std::move(token);
    End_ = std::move(end);
    Refused_.clear();
    // Marked before this run holds the right to send: the sender ended.
    if (fresh) Settle(*fresh);
    SendNext();
}

void TOfflineQueue::ListShown(std::shared_ptr<const TTodoItems> list) {
    // A list loaded during a run may show an add whose answer was lost; the
    // run goes on counting from the list it began with.
    if (Sending_) return;
    Shown_ = list ? std::move(list) : std::make_shared<const TTodoItems>();
    AddedSinceShown_.clear();
}

// The items of the add's title known not to be it: on the list shown, or
// taken by the service since.
int32_t TOfflineQueue::SameTitledKnown(const TPendingChange& add) const {
    return CountLike(*Shown_, add) + CountLike(AddedSinceShown_, add);
}

bool TOfflineQueue::HeldAlone(const std::string& key) const {
    return std::any_of(Unwritten_.Changes.begin(), Unwritten_.Changes.end(),
                       [&](const TPendingChange& change) { return change.Key == key; });
}

void TOfflineQueue::SendNext() {
    std::optional<TPendingChange> next;
    const bool marked = Commit([this, &next](TPendingChanges& file) {
        for (TPendingChange& change : file) {
            if (change.State != TPendingChange::TState::Waiting) continue;
            change.State = TPendingChange::TState::Sending;
            if (change.Kind == TPendingChange::TKind::Add) change.SameTitled = SameTitledKnown(change);
            next = change;
            return true;
        }
        return false;
    });
    if (!next) {
        const QString problem = marked ? QString() : TakeProblem();
        return Stop([problem](const TSendEnd& end, const QStringList& refused) {
            if (problem.isEmpty())
                end.AllSent(refused);
            else
                end.Deferred(problem, refused);
        });
    }
    // One this run holds alone may go unmarked: no other program, and no
    // later start, can find it to send again.
    const bool heldAlone = HeldAlone(next->Key);
    if (!marked && !heldAlone) {
        const QString problem =
            QCoreApplication::translate("TOfflineQueue",
                                        "The changes waiting to be sent could not be marked as being sent, so none "
                                        "was sent; they will be tried again: %1")
                .arg(TakeProblem());
        return Stop([problem](const TSendEnd& end, const QStringList& refused) { end.Deferred(problem, refused); });
    }
    if (heldAlone)
        for (TPendingChange& change : Unwritten_.Changes)
            if (change.Key == next->Key) {
                change.State = TPendingChange::TState::Sending;
                change.SameTitled = next->SameTitled;
            }
    const int run = Run_;
    const TPendingChange change = *next;
    Runner_->Run(
        nullptr, [token = Token_, change](const TTovikApi& api) { SendChange(api, token, change); },
        [this, run, change] {
            if (run != Run_) return;
            Answered(change, true);
            SendNext();
        },
        [this, run, change](const std::exception& error) {
            if (run == Run_) SendFailed(change, error);
        },
        [this, run, key = change.Key](TDrop drop) {
            if (run != Run_) return;
            if (drop == TDrop::NeverLeft) WaitAgain(key);  // abandoned before it could leave
            EndRun();
        });
}

void TOfflineQueue::Answered(const TPendingChange& answered, bool carriedOut) {
    const std::string& key = answered.Key;
    const bool added = carriedOut && answered.Kind == TPendingChange::TKind::Add;
    if (added) AddedSinceShown_.push_back(answered);
    std::erase_if(Unwritten_.Changes, [&](const TPendingChange& change) { return change.Key == key; });
    // Adds like it still marked as being sent (their answers lost) know one more item that is not them.
    if (added) {
        for (TPendingChange& change : Unwritten_.Changes)
            if (IsSendingLike(change, answered)) ++change.SameTitled;
        Unwritten_.Added.push_back(answered);  // counted in the file by the commit that writes it
    }
    Unwritten_.Removed.push_back(key);
    Commit();
    // Not yet out of the file, it is not shown as waiting: a later start finds it on the list.
    std::erase_if(Changes_, [&](const TPendingChange& change) { return change.Key == key; });
}

void TOfflineQueue::WaitAgain(const std::string& key) {
    for (TPendingChange& change : Unwritten_.Changes)
        if (change.Key == key) change.State = TPendingChange::TState::Waiting;
    const bool written = Commit([&](TPendingChanges& file) {
        for (TPendingChange& change : file) {
            if (change.Key != key || change.State != TPendingChange::TState::Sending) continue;
            change.State = TPendingChange::TState::Waiting;
            return true;
        }
        return false;
    });
    if (!written) Unwritten_.BackToWait.push_back(key);
}

void TOfflineQueue::SendFailed(const TPendingChange& change, const std::exception& error) {
    const auto* api = dynamic_cast<const ETovikApi*>(&error);
    const bool outOfReach = MayWaitForService(error);
    if (outOfReach || (api && api->IsAuthFailure())) {
        // It was not carried out: it waits again.
        WaitAgain(change.Key);
        return Stop([&error](const TSendEnd& end, const QStringList& refused) { end.Stopped(error, refused); });
    }
    if (FailureKindOf(error) == TFailureKind::AnswerLost) {
        // It may have been carried out: it stays marked, for the next list to tell.
        Refused_ << RefusedText(change, error);
    } else {
        Refused_ << RefusedText(change, error);
        Answered(change, false);
    }
    SendNext();
}

void TOfflineQueue::Stop(const std::function<void(const TSendEnd&, const QStringList&)>& tell) {
    const TSendEnd end = End_;
    const QStringList refused = Refused_;
    EndRun();
    tell(end, refused);
}

void TOfflineQueue::Abandoned() {
    if (Sending_) EndRun();
    Followed_ = false;  // read again when next followed: the account may have been forgotten meanwhile
}

void TOfflineQueue::EndRun() {
    Sending_ = false;
    ++Run_;
    SendLock_.reset();
    Runner_ = nullptr;
    Token_.clear();
    End_ = {};
}

}  // namespace tovik
