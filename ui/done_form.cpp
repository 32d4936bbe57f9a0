/*
 * Loads the latest finished items into Items_ and lists them in the same order, so that a row
 * number is also an index into Items_. Changing a note or putting an item back goes through the
 * session with two callbacks, ThenReload for success and FailedHere for failure. Success fetches
 * the list again instead of patching the row. ThenReload marks a call as started when it is built
 * and either callback marks it as ended, so the two belong together.
 */
#include "done_form.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "account_session.h"
#include "prompts.h"
#include "text_utils.h"
#include "tovik_api.h"
#include "tovik_theme.h"
#include "widget_factory.h"

namespace tovik {

namespace {

// The most recent finished items the window lists; older ones stay on the service.
constexpr int32_t kLoadLimit = 100;

// Gives "#12  Title", followed by a dash and the note if there is one. Render makes each row with
// it.
QString RowText(const TTodoItem& item) {
    QString row = QStringLiteral("#") + QString::number(item.Ref) + QStringLiteral("  ") + IsolatedUtf8(item.Title);
    if (!item.Notes.empty()) row += QStringLiteral("     \u2014 ") + IsolatedUtf8(item.Notes);
    return row;
}

}  // namespace

void TfrmDone::Open(QWidget* owner, TAccountSession& session, std::function<void()> closed) {
    auto* window = new TfrmDone(owner, session);
    // The handler owns `closed`, so the caller need not keep it; an empty function is allowed and
    // skipped.
    connect(window, &QDialog::finished, window, [closed = std::move(closed)] {
        if (closed) closed();
    });
    OpenOnScreen(*window);
}

TfrmDone::TfrmDone(QWidget* owner, TAccountSession& session) : TSessionDialog(owner, session) {
    BuildUI();
    AttachBusyBar();
    LoadItems();
}

void TfrmDone::BuildUI() {
    //: Title of the window of the finished items
    SetUpWindow(*this, "frmDone", QCoreApplication::translate("TfrmDone", "Crossed off"), 520, 520);

    TitleLabel = MakePlainLabel(this, "TitleLabel", QCoreApplication::translate("TfrmDone", "Crossed off"));
    UseDisplayFont(*TitleLabel, 16);
    CountLabel = MakePlainLabel(this, "CountLabel");
    UseLabelFont(*CountLabel, 8, false);
    SetTextColour(*CountLabel, MutedColour);

    ItemList = MakeChild<QListWidget>(this, "ItemList");
    ItemList->setSelectionMode(QAbstractItemView::SingleSelection);
    ItemList->setAccessibleName(QCoreApplication::translate("TfrmDone", "Finished items"));

    NoteButton = MakeButton(this, "NoteButton", QCoreApplication::translate("TfrmDone", "Add or edit a note"));
    connect(NoteButton, &QPushButton::clicked, this, &TfrmDone::NoteClick);
    PutBackButton = MakeButton(this, "PutBackButton", QCoreApplication::translate("TfrmDone", "Put back on the list"));
    connect(PutBackButton, &QPushButton::clicked, this, &TfrmDone::PutBackClick);
    CloseButton = MakeButton(this, "CloseButton", QCoreApplication::translate("TfrmDone", "Close"));
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);

    ErrorLabel = MakePlainLabel(this, "ErrorLabel");
    UseLabelFont(*ErrorLabel, 8, false);
    SetStatusLabel(*ErrorLabel);

    PlaceControls();
    ItemList->setFocus();
}

// The buttons' row as wide as its captions need: the window widens for a
// translation that runs longer.
void TfrmDone::PlaceControls() {
    const int noteWidth = CaptionWidth(*NoteButton, 150);
    const int putBackWidth = CaptionWidth(*PutBackButton, 160);
    const int closeWidth = CaptionWidth(*CloseButton, 100);
    // Captions of 150, 160 and 100 add up to 460, so the window keeps 520. With a note button of
    // 230 the sum is 540: Close starts at 422, which is 8 past the end of the middle button at
    // 414.
    const int W = std::max(520, 16 + noteWidth + 8 + putBackWidth + 8 + closeWidth + 18);
    resize(W, height());
    Place(*TitleLabel, 16, 14, 300, 28);
    Place(*CountLabel, 16, 44, std::max(300, CountLabel->fontMetrics().horizontalAdvance(CountLabel->text()) + 4), 16);
    Place(*ItemList, 16, 70, W - 34, 356);
    Place(*NoteButton, 16, 438, noteWidth, 28);
    Place(*PutBackButton, 16 + noteWidth + 8, 438, putBackWidth, 28);
    Place(*CloseButton, W - 18 - closeWidth, 438, closeWidth, 28);
    Place(*ErrorLabel, 16, 474, W - 34, 16);
}

void TfrmDone::LoadItems() {
    struct Finished {
        TTodoItems Items;
        int32_t Total = 0;
    };
    CallOut(
        [](const TTovikApi& api, const std::string& token) {
            Finished finished;
            // Items and total travel together in one result, so the window never pairs a new list
            // with an old count.
            finished.Items = api.DoneTasks(token, finished.Total, kLoadLimit);
            // An answer longer than asked for shows only what was asked for.
            if (finished.Items.size() > static_cast<size_t>(kLoadLimit)) finished.Items.resize(kLoadLimit);
            return finished;
        },
        [this](Finished finished) {
            Items_ = std::move(finished.Items);
            Total_ = finished.Total;
            Render();
            Say(QString(), true);
        },
        [this](const std::exception& error) { SayFailure(error); });
}

TFailureHandler TfrmDone::FailedHere() {
    // The session may answer after the window has closed. The QPointer is null once the window is
    // destroyed, where a plain `this` would dangle.
    return [window = QPointer<TfrmDone>(this)](const std::exception& error) {
        if (!window) return;
        window->CallEnded();
        window->SayFailure(error);
    };
}

// The window shows the change as its own call until it is carried out.
std::function<void()> TfrmDone::ThenReload() {
    CallStarted();
    return [window = QPointer<TfrmDone>(this)] {
        if (!window) return;
        // Ends the change's own call before LoadItems starts the next one.
        window->CallEnded();
        window->LoadItems();
    };
}

void TfrmDone::Render() {
    // Total_ counts beyond the rows loaded: with 240 finished items the label says 240 while the
    // list holds 100. Passing it as the number lets a translation choose its plural form.
    CountLabel->setText(QCoreApplication::translate("TfrmDone", "%n finished", nullptr, Total_));
    // Painting is held back so that emptying and refilling the list shows as one change. Clearing
    // also drops the selection.
    ItemList->setUpdatesEnabled(false);
    ItemList->clear();
    for (const TTodoItem& item : Items_) ItemList->addItem(RowText(item));
    ItemList->setUpdatesEnabled(true);
}

bool TfrmDone::Selected(TTodoItem& item) const {
    const int row = ItemList->currentRow();
    // A row can be current without being selected, so both are checked; an empty list has current
    // row -1.
    const bool selected =
        row >= 0 && row < static_cast<int>(Items_.size()) && ItemList->item(row) && ItemList->item(row)->isSelected();
    // Hands out a copy, because a reload replaces Items_.
    item = selected ? Items_[row] : TTodoItem{};
    return selected;
}

void TfrmDone::NoteClick() {
    TTodoItem item;
    if (!Selected(item)) return;
    QString note = FromUtf8(item.Notes);
    //: Title of the prompt for a finished item's note
    if (!InputQuery(this, QCoreApplication::translate("TfrmDone", "Note"), FromUtf8(item.Title), note)) return;
    if (Session_) Session_->UpdateNotes(item.Id, ToUtf8(note), ThenReload(), FailedHere());
}

void TfrmDone::PutBackClick() {
    TTodoItem item;
    if (!Selected(item)) return;
    // ThenReload is evaluated only when there is a session, so no call is marked as started that
    // nothing would end.
    if (Session_) Session_->Reopen(item.Id, ThenReload(), FailedHere());
}

}  // namespace tovik
