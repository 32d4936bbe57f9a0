#include "done_form.h"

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

QString RowText(const TTodoItem& item) {
    QString row = QStringLiteral("#") + QString::number(item.Ref) + QStringLiteral("  ") + IsolatedUtf8(item.Title);
    if (!item.Notes.empty()) row += QStringLiteral("     \u2014 ") + IsolatedUtf8(item.Notes);
    return row;
}

}  // namespace

void TfrmDone::Open(QWidget* owner, TAccountSession& session, std::function<void()> closed) {
    auto* window = new TfrmDone(owner, session);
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
    SetUpWindow(*this, "frmDone", QStringLiteral("Crossed off"), 520, 520);

    TitleLabel = MakePlainLabel(this, "TitleLabel", QStringLiteral("Crossed off"));
    TitleLabel->setGeometry(16, 14, 300, 28);
    UseDisplayFont(*TitleLabel, 16);
    CountLabel = MakePlainLabel(this, "CountLabel");
    CountLabel->setGeometry(16, 44, 300, 16);
    UseLabelFont(*CountLabel, 8, false);
    SetTextColour(*CountLabel, MutedColour);

    ItemList = MakeChild<QListWidget>(this, "ItemList");
    ItemList->setGeometry(16, 70, 486, 356);
    ItemList->setSelectionMode(QAbstractItemView::SingleSelection);
    ItemList->setAccessibleName(QStringLiteral("Finished items"));

    NoteButton = MakeButton(this, "NoteButton", QStringLiteral("Add or edit a note"));
    NoteButton->setGeometry(16, 438, 150, 28);
    connect(NoteButton, &QPushButton::clicked, this, &TfrmDone::NoteClick);
    PutBackButton = MakeButton(this, "PutBackButton", QStringLiteral("Put back on the list"));
    PutBackButton->setGeometry(174, 438, 160, 28);
    connect(PutBackButton, &QPushButton::clicked, this, &TfrmDone::PutBackClick);
    CloseButton = MakeButton(this, "CloseButton", QStringLiteral("Close"));
    CloseButton->setGeometry(402, 438, 100, 28);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);

    ErrorLabel = MakePlainLabel(this, "ErrorLabel");
    ErrorLabel->setGeometry(16, 474, 486, 16);
    UseLabelFont(*ErrorLabel, 8, false);
    SetStatusLabel(*ErrorLabel);

    ItemList->setFocus();
}

void TfrmDone::LoadItems() {
    struct Finished {
        TTodoItems Items;
        int32_t Total = 0;
    };
    CallOut(
        [](const TTovikApi& api, const std::string& token) {
            Finished finished;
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
        window->CallEnded();
        window->LoadItems();
    };
}

void TfrmDone::Render() {
    CountLabel->setText(QString::number(Total_) + QStringLiteral(" finished"));
    ItemList->setUpdatesEnabled(false);
    ItemList->clear();
    for (const TTodoItem& item : Items_) ItemList->addItem(RowText(item));
    ItemList->setUpdatesEnabled(true);
}

bool TfrmDone::Selected(TTodoItem& item) const {
    const int row = ItemList->currentRow();
    const bool selected =
        row >= 0 && row < static_cast<int>(Items_.size()) && ItemList->item(row) && ItemList->item(row)->isSelected();
    item = selected ? Items_[row] : TTodoItem{};
    return selected;
}

void TfrmDone::NoteClick() {
    TTodoItem item;
    if (!Selected(item)) return;
    QString note = FromUtf8(item.Notes);
    if (!InputQuery(this, QStringLiteral("Note"), FromUtf8(item.Title), note)) return;
    if (Session_) Session_->UpdateNotes(item.Id, ToUtf8(note), ThenReload(), FailedHere());
}

void TfrmDone::PutBackClick() {
    TTodoItem item;
    if (!Selected(item)) return;
    if (Session_) Session_->Reopen(item.Id, ThenReload(), FailedHere());
}

}  // namespace tovik
