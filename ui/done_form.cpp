#include "done_form.h"

#include <QHideEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "busy_state.h"
#include "call_runner.h"
#include "prompts.h"
#include "text_utils.h"
#include "tovik_api.h"
#include "tovik_theme.h"
#include "widget_factory.h"
#include "window_placement.h"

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

void TfrmDone::Show(QWidget* owner, const TTovikApi& api, const std::string& token) {
    TfrmDone window(owner, api, token);
    PlaceOnScreen(window);
    window.exec();
}

TfrmDone::TfrmDone(QWidget* owner, const TTovikApi& api, std::string token)
    : QDialog(owner), Token_(std::move(token)), Calls_(new TCallRunner(this, api)) {
    BuildUI();
    AttachBusyBar(*Calls_, *this, QRect(0, 0, width(), 3));
    LoadItems();
}

void TfrmDone::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) Calls_->Abandon();  // closed: what was out is dropped
    QDialog::hideEvent(event);
}

bool TfrmDone::Busy() const {
    return Calls_->Busy();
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
    Calls_->Run(
        [token = Token_](const TTovikApi& api) {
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
        ShowFailure());
}

void TfrmDone::ChangeItem(std::function<void(const TTovikApi&, const std::string& token)> change) {
    Calls_->Run([change = std::move(change), token = Token_](const TTovikApi& api) { change(api, token); },
                [this] { LoadItems(); }, ShowFailure());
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
    ChangeItem([id = item.Id, note = ToUtf8(note)](const TTovikApi& api, const std::string& token) {
        api.UpdateTask(token, id, std::string(), note, std::string(), false);
    });
}

void TfrmDone::PutBackClick() {
    TTodoItem item;
    if (!Selected(item)) return;
    ChangeItem([id = item.Id](const TTovikApi& api, const std::string& token) { api.ReopenTask(token, id); });
}

}  // namespace tovik
