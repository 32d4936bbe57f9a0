/*
 * Keeps the dated items of the last loaded list and raises a notice as each falls due. A list load
 * replaces those items, gathers what is already overdue on an account's first load, then runs the
 * same due check as the timer. That check ends by arming the single-shot timer for the next item,
 * so the cycle keeps itself going. A set of id and due text pairs, shared by these steps, stops a
 * reload or a wake from announcing the same thing twice.
 */
#include "reminders.h"

#include <QCoreApplication>

#include <algorithm>

#include "clean_text.h"
#include "notifier.h"
#include "text_utils.h"

namespace tovik {

namespace {

// Wakes at least this often, so that a changed clock or a sleep is noticed.
constexpr qint64 kLongestWaitMs = 60 * 1000;

}  // namespace

TReminders::TReminders(TNotifier& notifier, TReminderActions actions)
    : Notifier_(notifier), Actions_(std::move(actions)) {
    Timer_.setSingleShot(true);
    Timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&Timer_, &QTimer::timeout, [this] { AnnounceDue(); });
}

// Text ending in "10:00:00+0100" that fails the first read is tried again as "10:00:00+01:00".
QDateTime TReminders::DueMoment(const std::string& dueAt) {
    if (dueAt.empty()) return {};
    const QString text = FromUtf8(dueAt);
    QDateTime moment = QDateTime::fromString(text, Qt::ISODate);
    // "+0100" has no colon, which the ISO reader of some Qt versions wants.
    if (!moment.isValid() && text.size() > 5 &&
        (text.at(text.size() - 5) == QLatin1Char('+') || text.at(text.size() - 5) == QLatin1Char('-')))
        moment = QDateTime::fromString(text.left(text.size() - 2) + QLatin1Char(':') + text.right(2), Qt::ISODate);
    return moment;
}

void TReminders::SetEnabled(bool on) {
    Enabled_ = on;
}

void TReminders::ListLoaded(int32_t account, const TTodoItems& items) {
    if (account != Account_) {
        // Another account's list: its overdue items are new to the person.
        Account_ = account;
        // Sends the load below through the overdue branch again, also when the person returns to
        // an account shown earlier.
        Started_ = false;
        Announced_.clear();
    }
    // Announced_ outlives this rebuild: an unchanged item stays quiet, while one with a new due
    // text forms a new pair and can be announced again.
    Items_.clear();
    for (const TTodoItem& item : items) {
        const QDateTime due = DueMoment(item.DueAt);
        if (due.isValid()) Items_.push_back({item.Id, item.DueAt, FromUtf8(item.Title), due});
    }
    if (!Started_) {
        Started_ = true;
        const QDateTime now = QDateTime::currentDateTime();
        std::vector<TDueItem> overdue;
        for (const TDueItem& item : Items_)
            if (item.Due <= now && Announced_.insert({item.Id, item.DueAt}).second) overdue.push_back(item);
        // The pairs were recorded above even when disabled, so the AnnounceDue below does not
        // repeat these items one by one.
        if (Enabled_ && !overdue.empty()) AnnounceOverdue(overdue);
    }
    AnnounceDue();
}

void TReminders::AnnounceDue() {
    const QDateTime now = QDateTime::currentDateTime();
    // The insert stands before the Enabled_ test on purpose: an item falling due while reminders
    // are off still counts as announced.
    for (const TDueItem& item : Items_)
        if (item.Due <= now && Announced_.insert({item.Id, item.DueAt}).second && Enabled_) AnnounceOne(item);
    Schedule();
}

void TReminders::Schedule() {
    const QDateTime now = QDateTime::currentDateTime();
    // -1 means nothing is left to wait for; 0 is a real wait, for an item that is due already.
    qint64 wait = -1;
    for (const TDueItem& item : Items_) {
        // Without this skip, a past item would give a wait of 0 each time and the timer would fire
        // without pause.
        if (Announced_.count({item.Id, item.DueAt})) continue;
        const qint64 until = std::max<qint64>(0, now.msecsTo(item.Due));
        wait = wait < 0 ? until : std::min(wait, until);
    }
    if (wait < 0) {
        Timer_.stop();
        return;
    }
    // An item due in 150 s takes waits of 60, 60 and 30 s; the early wakes announce nothing and
    // arm again. The cap also keeps the value within int.
    Timer_.start(static_cast<int>(std::min(wait, kLongestWaitMs)));
}

void TReminders::AnnounceOne(const TDueItem& item) {
    TNotice notice;
    notice.Summary = QCoreApplication::translate("Reminders", "Due now");
    notice.Body = NoticeLine(item.Title);
    //: Button of a reminder: marks the item as done
    notice.Actions = {{QStringLiteral("done"), QCoreApplication::translate("Reminders", "Done")},
                      {QStringLiteral("snooze"), QCoreApplication::translate("Reminders", "Snooze a day")},
                      {QStringLiteral("default"), QCoreApplication::translate("Reminders", "Show")}};
    // Holds copies, because a button may be pressed after another load has replaced Items_ or
    // changed Account_.
    notice.Invoked = [actions = Actions_, account = Account_, id = item.Id](const QString& key, const QString& token) {
        if (key == QLatin1String("done") && actions.Complete) actions.Complete(account, id);
        if (key == QLatin1String("snooze") && actions.SnoozeDay) actions.SnoozeDay(account, id);
        if (key == QLatin1String("default") && actions.ShowItem) actions.ShowItem(account, id, token);
    };
    Notifier_.Notify(std::move(notice));
}

void TReminders::AnnounceOverdue(const std::vector<TDueItem>& overdue) {
    TNotice notice;
    const auto count = static_cast<int>(overdue.size());
    // English's singular is a text of its own; other languages' forms of
    // every count come from the plural one.
    notice.Summary = count == 1 ? QCoreApplication::translate("Reminders", "1 item is overdue")
                                : QCoreApplication::translate("Reminders", "%n items are overdue", nullptr, count);
    // Seven overdue items give five titles and "and 2 more".
    constexpr int kTitlesShown = 5;
    QStringList titles;
    for (int i = 0; i < std::min(count, kTitlesShown); ++i) titles << NoticeLine(overdue[static_cast<size_t>(i)].Title);
    if (count > kTitlesShown)
        titles << QCoreApplication::translate("Reminders", "and %n more", nullptr, count - kTitlesShown);
    notice.Body = titles.join(QLatin1Char('\n'));  // each title one line: none can forge another
    notice.Actions = {{QStringLiteral("default"), QCoreApplication::translate("Reminders", "Show")}};
    notice.Invoked = [show = Actions_.ShowList](const QString&, const QString& token) {
        if (show) show(token);
    };
    Notifier_.Notify(std::move(notice));
}

}  // namespace tovik
