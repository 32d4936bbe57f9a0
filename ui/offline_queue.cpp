#include "offline_queue.h"

#include <QCoreApplication>

#include <algorithm>
#include <stdexcept>

#include "call_runner.h"
#include "failure_kind.h"
#include "status_line.h"
#include "text_utils.h"
#include "tovik_api.h"

namespace tovik {

namespace {

QString UnreadableText() {
    return QCoreApplication::translate("TOfflineQueue", "The changes waiting to be sent could not be read.");
}
QString NotKeptText() {
    return QCoreApplication::translate("TOfflineQueue",
                                       "The changes waiting to be sent could not be kept for the next start.");
}
const char* const kNotTaken =
    QT_TRANSLATE_NOOP("TOfflineQueue", "The changes waiting to be sent could not be written; they were not sent.");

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

void TOfflineQueue::Follow(const std::string& email) {
    if (Followed_ && email == Email_) return;
    if (Sending_) Abandoned();  // what is left belongs to the account followed before
    Followed_ = true;
    Email_ = email;
    Changes_.clear();
    Unread_ = false;
    if (email.empty()) return;
    const TSealedRead read = Outbox_.ReadChanges(email, Changes_);
    if (read == TSealedRead::NoKey) {
        // Left where it is: the key may come later in the run.
        Unread_ = true;
        Problem_ = NoKeyText();
    } else if (read != TSealedRead::Opened) {
        // Set aside by the read, what it may hold is not replaced by the changes made next.
        Problem_ = UnreadableText();
    }
}

void TOfflineQueue::ReadWhenKeyComes() {
    if (!Unread_) return;
    TPendingChanges stored;
    const TSealedRead read = Outbox_.ReadChanges(Email_, stored);
    if (read == TSealedRead::NoKey) return;
    Unread_ = false;
    if (read != TSealedRead::Opened) {
        Problem_ = UnreadableText();  // set aside by the read
        return;
    }
    // The older changes go first; those made meanwhile follow, in the file too.
    stored.insert(stored.end(), Changes_.begin(), Changes_.end());
    Changes_ = std::move(stored);
    if (!Save()) Problem_ = NotKeptText();
}

bool TOfflineQueue::ChangeWaits(int32_t id) const {
    return std::any_of(Changes_.begin(), Changes_.end(), [id](const TPendingChange& change) {
        return change.Kind != TPendingChange::TKind::Add && change.Id == id;
    });
}

void TOfflineQueue::Keep(TPendingChange change) {
    ReadWhenKeyComes();
    Changes_.push_back(std::move(change));
    // With the file still unread, a write would replace what it holds.
    if (Unread_ || !Save()) Problem_ = Unread_ ? NoKeyText() : NotKeptText();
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

void TOfflineQueue::Send(TCallRunner& runner, std::string token, TSendEnd end) {
    ReadWhenKeyComes();
    if (Sending_) return;
    Sending_ = true;
    ++Run_;
    Runner_ = &runner;
    Token_ = std::move(token);
    End_ = std::move(end);
    Refused_.clear();
    SendNext();
}

void TOfflineQueue::SendNext() {
    if (Changes_.empty()) {
        const TSendEnd end = End_;
        const QStringList refused = Refused_;
        EndRun();
        end.AllSent(refused);
        return;
    }
    std::optional<TPendingChange> change = TakeFirst();
    if (!change) {
        const TSendEnd end = End_;
        const QStringList refused = Refused_;
        EndRun();
        end.Stopped(std::runtime_error(QCoreApplication::translate("TOfflineQueue", kNotTaken).toStdString()), refused);
        return;
    }
    const int run = Run_;
    Runner_->Run(
        nullptr, [token = Token_, change = *change](const TTovikApi& api) { SendChange(api, token, change); },
        [this, run] {
            if (run == Run_) SendNext();
        },
        [this, run, change = *change](const std::exception& error) {
            if (run == Run_) SendFailed(change, error);
        },
        [this, run, change = *change](TDrop drop) {
            if (run != Run_) return;
            if (drop == TDrop::NeverLeft) PutBackFirst(change);  // abandoned before it could leave
            EndRun();
        });
}

void TOfflineQueue::SendFailed(const TPendingChange& change, const std::exception& error) {
    const auto* api = dynamic_cast<const ETovikApi*>(&error);
    const bool outOfReach = MayWaitForService(error);
    if (outOfReach || (api && api->IsAuthFailure())) {
        if (outOfReach) PutBackFirst(change);  // it never left
        const TSendEnd end = End_;
        const QStringList refused = Refused_;
        EndRun();
        end.Stopped(error, refused);
        return;
    }
    Refused_ << RefusedText(change, error);
    SendNext();
}

void TOfflineQueue::PutBackFirst(const TPendingChange& change) {
    Changes_.insert(Changes_.begin(), change);
    if (!Save()) Problem_ = NotKeptText();
}

void TOfflineQueue::Abandoned() {
    if (Sending_) EndRun();
    Followed_ = false;  // read again when next followed: the account may have been forgotten meanwhile
}

void TOfflineQueue::EndRun() {
    Sending_ = false;
    ++Run_;
    Runner_ = nullptr;
    Token_.clear();
    End_ = {};
}

std::optional<TPendingChange> TOfflineQueue::TakeFirst() {
    TPendingChange first = Changes_.front();
    Changes_.erase(Changes_.begin());
    if (Save()) return first;
    // With no file left, nothing can send it again after a restart: it goes,
    // and the rest wait for this run only.
    if (TOutbox::Remove(Email_)) {
        Problem_ = NotKeptText();
        return first;
    }
    // Still in the file: sent now, it could be sent again after a restart.
    Changes_.insert(Changes_.begin(), std::move(first));
    return std::nullopt;
}

bool TOfflineQueue::Save() {
    return !Email_.empty() && !Unread_ && Outbox_.Write(Email_, Changes_);
}

}  // namespace tovik
