#include "account_session.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QTimer>

#include "failure_words.h"
#include "status_line.h"
#include "text_utils.h"
#include "tovik_api.h"

namespace tovik {

namespace {

// Pauses between tries while the service cannot be reached; the last repeats.
constexpr int kRetrySeconds[] = {5, 15, 60, 300};

QString ClockTime(const QDateTime& at) {
    // The C locale's short time has seconds; the program's own English
    // clock shows hours and minutes, 10:42.
    const QLocale locale;
    if (locale.language() == QLocale::C) return at.toString(QStringLiteral("HH:mm"));
    return locale.toString(at.time(), QLocale::ShortFormat);
}

QString EndedUnansweredText() {
    return QCoreApplication::translate("TAccountSession",
                                       "TovikTodo ended before Tovik answered; the item may not have been added.");
}

TPendingChange ChangeOf(TPendingChange::TKind kind, int32_t id, std::string title) {
    TPendingChange change;
    change.Kind = kind;
    change.Id = id;
    change.Title = std::move(title);
    return change;
}

}  // namespace

// A loaded list. Its items are the shown ones when they came unchanged.
struct TAccountSession::TLoaded {
    TCachedList List;
    std::shared_ptr<const TTodoItems> Items;
};

TAccountSession::TAccountSession(TAccountStore& store, const TTovikApi& api, TStoredAccount account)
    : Store_(store),
      Account_(std::move(account)),
      Calls_(std::make_unique<TCallRunner>(api)),
      Waiting_(store.Outbox()) {
    Calls_->OnBusyChanged([this](bool busy) {
        if (!Ending_) emit BusyChanged(busy);
    });
    RetryTimer_ = new QTimer(this);
    RetryTimer_->setObjectName(QStringLiteral("RetryTimer"));
    RetryTimer_->setSingleShot(true);
    connect(RetryTimer_, &QTimer::timeout, this, [this] { LoadList(); });
    Waiting_.Follow(Account_.Email);
}

TAccountSession::~TAccountSession() {
    End();
}

void TAccountSession::End() {
    Ending_ = true;
    RetryTimer_->stop();
    // What never left is kept in the waiting changes' file from the handlers.
    Calls_->Abandon();
}

bool TAccountSession::StillRemembered() const {
    return Store_.IndexOfUser(Account_.UserId) >= 0;
}

void TAccountSession::ShowList() {
    ShownWaiting_ = Waiting_.Count();
    emit ListChanged();
}

TTodoItems TAccountSession::Rows() const {
    TTodoItems rows = *Items_;
    Waiting_.ShowOn(rows);
    return rows;
}

std::shared_ptr<const TTodoItems> TAccountSession::SharedRows() const {
    return Waiting_.Count() == 0 ? Items_ : std::make_shared<const TTodoItems>(Rows());
}

const TTodoItem* TAccountSession::FindItem(int32_t id) const {
    for (const TTodoItem& item : *Items_)
        if (item.Id == id) return &item;
    return nullptr;
}

void TAccountSession::SayStatus(TSessionStatus status) {
    if (Ending_) return;
    // Any other message ends the offer to undo.
    if (Undo_.Live() && status.Text != UndoText_) Undo_.Withdraw();
    Status_ = std::move(status);
    emit StatusChanged();
}

void TAccountSession::Adopt(TSessionStatus status) {
    if (Undo_.Live() && status.Text != UndoText_) Undo_.Withdraw();
    Status_ = std::move(status);
}

void TAccountSession::Say(const QString& text, bool error) {
    SayStatus({text, error ? TSessionStatus::TTone::Error : TSessionStatus::TTone::Success});
}

void TAccountSession::Note(const QString& text) {
    SayStatus({text, TSessionStatus::TTone::Note});
}

void TAccountSession::SetShown(bool shown) {
    Shown_ = shown;
    if (!shown)
        RetryTimer_->stop();
    else if (Offline())
        LoadList();  // shown again: try at once
}

void TAccountSession::Take(TCachedList&& list, std::shared_ptr<const TTodoItems> items) {
    User_ = std::move(list.User);
    OpenCount_ = list.OpenCount;
    Items_ = std::move(items);
    HasChat_ = list.HasChat;
    HasList_ = true;
}

bool TAccountSession::ShowKeptList() {
    TCachedList list;
    if (!Store_.Lists().Read(Account_.Email, list)) return false;
    Take(std::move(list), std::make_shared<const TTodoItems>(std::move(list.Items)));
    Waiting_.ListShown(Items_);
    Undo_.Withdraw();
    ShowList();
    Note(QCoreApplication::translate("TAccountSession", "Updated %1 - checking\u2026")
             .arg(ClockTime(QDateTime::fromSecsSinceEpoch(list.SavedAt))));
    return true;
}

void TAccountSession::KeyCame() {
    if (Ending_) return;
    if (std::exchange(KeepWhenKeyComes_, false) && StillRemembered()) KeepShownList(ShownSavedAt_);
    if (!Waiting_.ReadWhenKeyComes()) return;
    ShowList();
    if (!TellWaitingProblem()) SayWaiting();
    if (HasList_ && !Offline() && !Busy()) SendWaiting();
}

void TAccountSession::TryAgainNow() {
    if (Busy() || Ending_) return;
    if (Offline()) {
        RetryTimer_->stop();
        LoadList();
    } else if (HasList_ && Shown_) {
        RefreshInBackground();
    }
}

void TAccountSession::RefreshInBackground() {
    if (Busy()) return;
    QuietLoad_ = true;
    LoadList();
}

void TAccountSession::LoadList(std::function<void()> afterLoad) {
    if (Ending_) return;
    if (afterLoad) AfterLoad_.push_back(std::move(afterLoad));
    if (LoadAsked_) return;
    LoadAsked_ = true;
    RetryTimer_->stop();
    Calls_->Run(
        this,
        [token = Token(), shown = Items_](const TTovikApi& api) {
            TLoaded loaded;
            TCachedList& list = loaded.List;
            loaded.Items = api.Tasks(token, list.User, list.OpenCount, shown);
            try {
                list.HasChat = api.Chat(token, 0).Exists;
            } catch (const std::exception&) {
                list.HasChat = false;  // only the Chat button goes
            }
            list.SavedAt = std::time(nullptr);
            return loaded;
        },
        [this](TLoaded&& loaded) {
            ShowLoaded(std::move(loaded.List), std::move(loaded.Items));
            LoadAsked_ = false;  // a load asked for while this one was shown was dropped
            for (auto& then : std::exchange(AfterLoad_, {})) then();
            emit Loaded(*Items_);
            emit LoadEnded();
        },
        [this](const std::exception& error) {
            LoadAsked_ = false;
            QuietLoad_ = false;
            AfterLoad_.clear();
            LoadFailed(error);
            if (!LoadAsked_) emit LoadEnded();
        },
        [this](TDrop) {
            LoadAsked_ = false;
            QuietLoad_ = false;
            AfterLoad_.clear();
        });
}

// Show, then remember: what is on screen is always the list the actions
// use, and a profile that could not be written says so on its own.
void TAccountSession::ShowLoaded(TCachedList&& list, std::shared_ptr<const TTodoItems> items) {
    const bool quiet = std::exchange(QuietLoad_, false);
    const TSessionStatus before = Status_;
    // A list that brings nothing new leaves the window as it is: only what
    // changed is shown again.
    const std::time_t savedAt = list.SavedAt;
    const bool unchanged = HasList_ && Waiting_.Count() == 0 && ShownWaiting_ == 0 &&
                           (items == Items_ || *items == *Items_) && list.User == User_ &&
                           list.OpenCount == OpenCount_ && list.HasChat == HasChat_;
    if (!unchanged) Take(std::move(list), std::move(items));
    Waiting_.ListShown(Items_);
    Changing_.clear();
    OfflineSince_ = QDateTime();
    RetryStep_ = 0;
    if (!unchanged) ShowList();
    // A fresh finish or snooze keeps its message through a reload that follows
    // it, and a background refresh never ends an offer to undo.
    if (!Undo_.Held() && !(quiet && Undo_.Live())) Say(QString(), false);
    TellWaitingProblem();
    SendWaiting(Items_.get());
    if (!StillRemembered()) return;  // signed out meanwhile: nothing of it is written
    RememberUser();
    KeepShownList(savedAt);
    // A message the person has not read yet stays through a refresh; a
    // failure's, or a note that the list is being checked, is over.
    if (quiet && !before.Text.isEmpty() && before.Tone == TSessionStatus::TTone::Success && Status_.Text.isEmpty())
        SayStatus(before);
}

// Its text is made on the cache's thread, from the items shown. A list
// shown before the key came is kept once it comes.
void TAccountSession::KeepShownList(std::time_t savedAt) {
    ShownSavedAt_ = savedAt;
    KeepWhenKeyComes_ = !Store_.Lists().Keep(Account_.Email, TListToKeep{User_, Items_, OpenCount_, HasChat_, savedAt},
                                             KeepFailedHere());
}

// The copy is written on the cache's own thread; what went wrong is told
// here, on the session's, while the session lasts.
TListCache::TKeepFailed TAccountSession::KeepFailedHere() {
    return [session = QPointer<TAccountSession>(this)](const std::string& reason) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [session, reason] {
                if (session && !session->Ending_)
                    session->Say(tr("The list is up to date, but this computer could not keep a copy: %1")
                                     .arg(TranslatedFailure(QString::fromStdString(reason))),
                                 true);
            },
            Qt::QueuedConnection);
    };
}

void TAccountSession::RememberUser() {
    Guarded([this] { Store_.UpdateUser(Account_.UserId, User_); },
            [this](const std::exception& failure) {
                Say(QCoreApplication::translate("TAccountSession",
                                                "The list is up to date, but the account could not be remembered: %1")
                        .arg(FailureText(failure)),
                    true);
            });
}

void TAccountSession::LoadFailed(const std::exception& error) {
    if (Rejected(error)) return;
    const TFailureKind kind = FailureKindOf(error);
    if (kind != TFailureKind::Unreachable && kind != TFailureKind::AnswerLost) {
        Failed(error);
        return;
    }
    if (!OfflineSince_.isValid()) OfflineSince_ = QDateTime::currentDateTime();
    // Changes waiting to be sent are counted. Otherwise, out of reach with a
    // list on screen, the user is told it may be old; else what went wrong,
    // in the words of the failure.
    if (TellWaitingProblem() || SayWaiting()) {
        // the count of waiting changes is the message
    } else if (HasList_ && kind == TFailureKind::Unreachable) {
        Say(QCoreApplication::translate("TAccountSession", "Offline since %1. Showing the list as it was.")
                .arg(ClockTime(OfflineSince_)),
            true);
    } else {
        Say(FailureText(error), true);
    }
    GoOffline();
}

bool TAccountSession::Rejected(const std::exception& error) {
    if (FailureKindOf(error) != TFailureKind::SignedOut) return false;
    // Nothing more goes out with the rejected token; whoever owns the
    // session ends it.
    Calls_->Abandon();
    if (!Ending_) emit SignedOut();
    return true;
}

void TAccountSession::Failed(const std::exception& error) {
    Changing_.clear();  // a change that failed can be tried again
    if (!Rejected(error)) Say(FailureText(error), true);
}

void TAccountSession::StayOffline() {
    if (!OfflineSince_.isValid()) OfflineSince_ = QDateTime::currentDateTime();
    if (!RetryTimer_->isActive()) GoOffline();
}

void TAccountSession::GoOffline() {
    const int step = std::min<int>(RetryStep_, static_cast<int>(std::size(kRetrySeconds)) - 1);
    ++RetryStep_;
    if (Shown_) RetryTimer_->start(kRetrySeconds[step] * 1000);
}

void TAccountSession::Add(const QString& title, const QString& due, TAddDone done) {
    TPendingChange change = ChangeOf(TPendingChange::TKind::Add, 0, ToUtf8(title));
    change.Due = ToUtf8(due);
    const auto keep = [this, title, change, done](bool unreachable) {
        // Told as waiting only once it is on disk.
        QString problem;
        if (KeepWaiting(change, unreachable, problem))
            done(TAddEnd::Waiting, nullptr, WaitingAddText(title));
        else
            done(TAddEnd::Unkept, nullptr, UnkeptAddText(title, problem));
    };
    WithdrawUndo();
    if (Waiting_.Busy()) return keep(false);  // behind the changes that wait, in the order made
    Calls_->Run(
        nullptr,
        [token = Token(), change](const TTovikApi& api) { return api.AddTask(token, change.Title, change.Due); },
        [this, done](const TTodoItem& added) {
            LoadList([this, id = added.Id] { emit ItemAdded(id); });
            done(TAddEnd::Added, &added, QString());
        },
        [this, done, keep](const std::exception& error) {
            if (MayWaitForService(error)) return keep(true);
            Failed(error);
            done(TAddEnd::Failed, nullptr, FailureText(error));
        },
        [this, done, keep](TDrop drop) {
            if (drop == TDrop::NeverLeft) return keep(false);
            done(TAddEnd::Failed, nullptr, EndedUnansweredText());
        });
}

void TAccountSession::Change(TPendingChange change, std::function<void()> then, TFailureHandler failedHere) {
    if (Ending_) {
        Waiting_.Keep(change);
        return;
    }
    WithdrawUndo();
    const auto keep = [this, change, failedHere](bool unreachable) {
        QString problem;
        const bool kept = KeepWaiting(change, unreachable, problem);
        if (failedHere) failedHere(std::runtime_error(ToUtf8(kept ? ChangeWaitingText() : problem)));
    };
    if (Waiting_.Busy()) return keep(false);  // behind the changes that wait, in the order made
    Calls_->Run(
        nullptr, [token = Token(), change](const TTovikApi& api) { SendChange(api, token, change); }, std::move(then),
        [this, change, keep, failedHere](const std::exception& error) {
            Changing_.erase(change.Id);
            if (MayWaitForService(error))
                keep(true);
            else if (failedHere && !Rejected(error))
                failedHere(error);
            else
                Failed(error);
        },
        [this, change](TDrop drop) {
            // Not carried out: it waits for the next session of the account.
            if (drop == TDrop::NeverLeft) Waiting_.Keep(change);
        });
}

void TAccountSession::Complete(int32_t id) {
    // A second click on a card whose item is already being finished (a
    // double-click) finishes nothing more.
    if (Waiting_.ChangeWaits(id) || !Changing_.insert(id).second) return;
    const TTodoItem* item = FindItem(id);
    TPendingChange change = ChangeOf(TPendingChange::TKind::Finish, id, item ? item->Title : std::string());
    Change(change, ReloadOffering(item, &TUndoable::Finished));
}

void TAccountSession::Snooze(int32_t id, const std::string& duration) {
    const TTodoItem* item = FindItem(id);
    TPendingChange change = ChangeOf(TPendingChange::TKind::Snooze, id, item ? item->Title : std::string());
    change.Duration = duration;
    Change(change, ReloadOffering(item, &TUndoable::Snoozed));
}

void TAccountSession::Delete(int32_t id) {
    const TTodoItem* item = FindItem(id);
    TPendingChange change = ChangeOf(TPendingChange::TKind::Delete, id, item ? item->Title : std::string());
    Change(change, [this] { LoadList(); });
}

void TAccountSession::Edit(int32_t id, const TItemEdit& edit) {
    const TTodoItem* item = FindItem(id);
    TPendingChange change = ChangeOf(TPendingChange::TKind::Update, id, item ? item->Title : edit.Title);
    change.NewTitle = edit.Title;
    change.NotesChanged = edit.NotesChanged;
    change.Notes = edit.Notes;
    Change(change, [this] { LoadList(); });
}

void TAccountSession::RecordProgress(int32_t id, const QString& note, int blocks) {
    const TTodoItem* item = FindItem(id);
    TPendingChange change = ChangeOf(TPendingChange::TKind::Progress, id, item ? item->Title : std::string());
    change.Notes = ToUtf8(note);
    change.Blocks = blocks;
    Change(change, [this, blocks] {
        // Written after the reload; a failed reload (or a sign-out) keeps its own message.
        LoadList([this, blocks] {
            Say(blocks > 0
                    ? QCoreApplication::translate("TAccountSession", "Noted. It is still on the list.")
                    : QCoreApplication::translate("TAccountSession", "Noted work on it. It is still on the list."),
                false);
        });
    });
}

void TAccountSession::Reopen(int32_t id, std::function<void()> then, TFailureHandler failedHere) {
    TPendingChange change = ChangeOf(TPendingChange::TKind::Reopen, id, std::string());
    Change(
        change,
        [this, then = std::move(then)] {
            then();
            LoadList();
        },
        std::move(failedHere));
}

void TAccountSession::UpdateNotes(int32_t id, const std::string& notes, std::function<void()> then,
                                  TFailureHandler failedHere) {
    TPendingChange change = ChangeOf(TPendingChange::TKind::Update, id, std::string());
    change.NotesChanged = true;
    change.Notes = notes;
    Change(change, std::move(then), std::move(failedHere));
}

void TAccountSession::Copy(int32_t id, const QString& address, const QString& message) {
    WithdrawUndo();
    Calls_->Run(
        this,
        [token = Token(), id, to = ToUtf8(address), text = ToUtf8(message)](const TTovikApi& api) {
            api.CopyTask(token, id, to, text);
        },
        [this, address] {
            Say(QCoreApplication::translate("TAccountSession", "Sent a copy to %1. They cannot change it.")
                    .arg(address),
                false);
        },
        [this](const std::exception& error) { Failed(error); });
}

void TAccountSession::OfferUndo(TUndoable action) {
    UndoText_ = UndoMessage(action);
    Undo_.Offer(std::move(action));
    Say(UndoText_, false);
    emit UndoOffered();
}

void TAccountSession::WithdrawUndo() {
    if (!Undo_.Live()) return;
    Undo_.Withdraw();
    emit StatusChanged();
}

void TAccountSession::UndoLast() {
    std::optional<TUndoable> action = Undo_.Take();
    if (!action) return;
    Say(QString(), false);
    TPendingChange change;
    change.Id = action->Id;
    change.Title = action->Title;
    if (action->Kind == TUndoable::TKind::Finish) {
        change.Kind = TPendingChange::TKind::Reopen;
    } else {
        change.Kind = TPendingChange::TKind::Update;
        change.Due = action->DueAt;
        change.ClearDue = action->DueAt.empty();
    }
    Change(change, [this] { LoadList(); });
}

// Once the list has reloaded, the status line tells what was done and offers to take it back.
std::function<void()> TAccountSession::ReloadOffering(const TTodoItem* item, TUndoable (*undoable)(const TTodoItem&)) {
    if (!item) return [this] { LoadList(); };
    return [this, undo = undoable(*item)] { LoadList([this, undo] { OfferUndo(undo); }); };
}

bool TAccountSession::KeepWaiting(const TPendingChange& change, bool unreachable, QString& problem) {
    const bool kept = Waiting_.Keep(change);
    problem = Waiting_.TakeProblem();
    if (Ending_) return kept;
    ShowList();
    if (!problem.isEmpty())
        Say(problem, true);
    else
        SayWaiting();
    if (Waiting_.Sending()) return kept;  // the run under way takes it too
    if (unreachable) {
        StayOffline();
    } else if (!RetryTimer_->isActive()) {
        SendWaiting();
    }
    return kept;
}

void TAccountSession::SendAgain(const std::string& key) {
    Waiting_.SendAgain(key);
    AfterDoubt();
}

void TAccountSession::DontSendAgain(const std::string& key) {
    Waiting_.Forget(key);
    AfterDoubt();
}

void TAccountSession::AfterDoubt() {
    if (Ending_) return;
    ShowList();
    if (!TellWaitingProblem()) SayWaiting();
    if (!Busy() && !RetryTimer_->isActive()) SendWaiting();
}

void TAccountSession::SendWaiting(const TTodoItems* fresh) {
    if (!Waiting_.HasToSend() || Waiting_.Sending() || Ending_) return;
    TOfflineQueue::TSendEnd end;
    end.AllSent = [this](const QStringList& refused) {
        LoadList([this, refused] {
            if (!refused.isEmpty()) Say(refused.join(QLatin1Char(' ')), true);
        });
    };
    end.Stopped = [this](const std::exception& error, const QStringList& refused) {
        if (!MayWaitForService(error)) {
            Failed(error);
            return;
        }
        ShowList();
        if (!refused.isEmpty())
            Say(refused.join(QLatin1Char(' ')), true);
        else if (!TellWaitingProblem())
            SayWaiting();
        StayOffline();
    };
    end.Deferred = [this](const QString& problem, const QStringList& refused) {
        ShowList();
        QStringList told = refused;
        if (!problem.isEmpty()) told << problem;
        if (!told.isEmpty())
            Say(told.join(QLatin1Char(' ')), true);
        else
            SayWaiting();
        // Tried again soon when another program sends, later when the disk refused.
        const int seconds = problem.isEmpty() ? kRetrySeconds[0] : kRetrySeconds[2];
        if (Shown_ && !RetryTimer_->isActive()) RetryTimer_->start(seconds * 1000);
    };
    const size_t doubts = Waiting_.Doubts().size();
    Waiting_.Send(*Calls_, Token(), fresh, std::move(end));
    if (Waiting_.Doubts().size() != doubts) emit DoubtsChanged();
}

bool TAccountSession::SayWaiting() {
    if (Waiting_.Count() == 0) return false;
    Undo_.Withdraw();
    Note(WaitingText(Waiting_.Count()));
    return true;
}

bool TAccountSession::TellWaitingProblem() {
    const QString problem = Waiting_.TakeProblem();
    if (problem.isEmpty()) return false;
    Say(problem, true);
    return true;
}

}  // namespace tovik
