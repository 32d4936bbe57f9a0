#include "done_form.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "prompts.h"
#include "text_utils.h"
#include "tovik_api.h"
#include "tovik_theme.h"
#include "widget_factory.h"
#include "window_placement.h"

namespace tovik {

namespace {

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
    : QDialog(owner), Api_(api), Token_(std::move(token)) {
    BuildUI();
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
    SetTextColour(*ErrorLabel, DangerColour);
    ErrorLabel->hide();

    ItemList->setFocus();
}

void TfrmDone::LoadItems() {
    try {
        int32_t total = 0;
        TTodoItems items = Api_.DoneTasks(Token_, total, kLoadLimit);
        // An answer longer than asked for shows only what was asked for.
        if (items.size() > static_cast<size_t>(kLoadLimit)) items.resize(kLoadLimit);
        Items_ = std::move(items);
        Total_ = total;
        Render();
        ErrorLabel->hide();
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void TfrmDone::ShowError(const std::exception& error) {
    ShowStatus(*ErrorLabel, QString::fromUtf8(error.what()), DangerColour);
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
    const bool selected = row >= 0 && row < static_cast<int>(Items_.size()) &&
                          ItemList->item(row) && ItemList->item(row)->isSelected();
    item = selected ? Items_[row] : TTodoItem{};
    return selected;
}

void TfrmDone::NoteClick() {
    TTodoItem item;
    if (!Selected(item)) return;
    QString note = FromUtf8(item.Notes);
    if (!InputQuery(this, QStringLiteral("Note"), FromUtf8(item.Title), note)) return;
    try {
        Api_.UpdateTask(Token_, item.Id, std::string(), ToUtf8(note), std::string(), false);
    } catch (const std::exception& e) {
        ShowError(e);
        return;
    }
    LoadItems();
}

void TfrmDone::PutBackClick() {
    TTodoItem item;
    if (!Selected(item)) return;
    try {
        Api_.ReopenTask(Token_, item.Id);
    } catch (const std::exception& e) {
        ShowError(e);
        return;
    }
    LoadItems();
}

}  // namespace tovik
