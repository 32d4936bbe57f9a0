/*
 * Takes one typed line and an optional due, passes both to the adder given to the constructor, and
 * waits for its answer. AddAndClose locks the controls and calls Adder_; the callback unlocks them
 * and either closes the window or reports in the status line. PendingDue_ holds the picked due
 * until the add. The window deletes itself on closing, so it must be made with new and may be gone
 * before the answer comes.
 */
#include "quick_add_form.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>

#include "due_choice.h"
#include "text_utils.h"
#include "widget_factory.h"
#include "window_activation.h"

namespace tovik {

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 72;

}  // namespace

TfrmQuickAdd::TfrmQuickAdd(TItemAdder adder) : Adder_(std::move(adder)) {
    setAttribute(Qt::WA_DeleteOnClose);
    BuildUI();
}

void TfrmQuickAdd::BuildUI() {
    SetUpWindow(*this, "frmQuickAdd", QCoreApplication::translate("TfrmQuickAdd", "Add an item"), kWidth, kHeight);
    setFixedSize(kWidth, kHeight);

    ComposerPanel = MakeChild<QWidget>(this, "ComposerPanel");
    SetBackground(*ComposerPanel, SurfaceColour);
    Place(*ComposerPanel, 8, 8, kWidth - 16, 44);
    Input = MakeChild<QLineEdit>(ComposerPanel, "Input");
    //: An example of an item typed with its due time. Tovik reads due times in English only, so
    //: "tomorrow 9am" stays as it is.
    Input->setPlaceholderText(QCoreApplication::translate("TfrmQuickAdd", "call the dentist tomorrow 9am"));
    Input->setAccessibleName(Input->placeholderText());
    Input->setFrame(false);
    UseLabelFont(*Input, 10, false);
    DueButton = MakeButton(ComposerPanel, "DueButton", DueCaption());
    // Push buttons in a dialog are auto-default: with the focus here, Return would open the due
    // choice instead of adding.
    DueButton->setAutoDefault(false);
    connect(DueButton, &QPushButton::clicked, this, &TfrmQuickAdd::PickDue);
    AddButton = MakeButton(ComposerPanel, "AddButton", QCoreApplication::translate("TfrmQuickAdd", "Add"));
    AddButton->setDefault(true);  // Return in the line adds
    connect(AddButton, &QPushButton::clicked, this, &TfrmQuickAdd::AddAndClose);

    StatusLabel = MakePlainLabel(this, "StatusLabel");
    UseLabelFont(*StatusLabel, 8, false);
    Place(*StatusLabel, 16, 54, kWidth - 32, 16);
    PlaceComposer(*ComposerPanel, *Input, *DueButton, *AddButton);
    SetStatusLabel(*StatusLabel);
    Input->setFocus();
}

void TfrmQuickAdd::Present(const QString& activationToken) {
    // Null when the pointer is on no screen; without a primary screen either, the window is shown
    // unmoved.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // On an area of 1920 by 1040 at 0, 0 this gives x = (1920 - 480) / 2 = 720 and y = 130.
        move(area.left() + (area.width() - width()) / 2, area.top() + area.height() / 8);
    }
    show();
    BringForward(*this, activationToken);
    Input->setFocus(Qt::ActiveWindowFocusReason);
}

void TfrmQuickAdd::PickDue() {
    tovik::PickDue(this, *Input, *DueButton, PendingDue_);
}

void TfrmQuickAdd::AddAndClose() {
    const QString title = TrimControls(Input->text());
    if (title.isEmpty() || Adding_) return;
    // Set before Adder_ runs, as the answer may come within that call: set afterwards, the window
    // would stay locked.
    SetBusy(true);
    Say(QString(), true);
    QPointer<TfrmQuickAdd> self(this);
    Adder_(title, PendingDue_, [self](TAddEnd end, const QString& text) {
        if (!self) return;
        // Comes first, since a disabled line cannot take the focus given below.
        self->SetBusy(false);
        if (end == TAddEnd::Added) {
            self->close();
            return;
        }
        // Kept to be sent later: the line is free for the next item, and the
        // window stays to say so. A failure keeps what was typed, with the
        // service's message under it.
        if (end != TAddEnd::Failed) self->ClearLine();
        self->Say(text, end == TAddEnd::Failed || end == TAddEnd::Unkept);
        self->Input->setFocus(Qt::OtherFocusReason);
    });
}

void TfrmQuickAdd::ClearLine() {
    Input->clear();
    PendingDue_.clear();
    ShowDueOnButton(*DueButton, QString());
}

void TfrmQuickAdd::SetBusy(bool busy) {
    // AddAndClose is public, so the flag also stops a second add that does not come through the
    // disabled button.
    Adding_ = busy;
    for (QWidget* control :
         {static_cast<QWidget*>(Input), static_cast<QWidget*>(DueButton), static_cast<QWidget*>(AddButton)})
        control->setEnabled(!busy);
}

}  // namespace tovik
