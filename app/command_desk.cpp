/*
 * Takes commands in one of three states: before the list window exists, while it is attached, and
 * after the end. Handle answers, runs or queues a command by that state; Attach runs the queue in
 * order of arrival, and Detach refuses whatever is left in it. Each queued command keeps its
 * answer with it, so the start that sent it hears back in the end.
 */
#include "command_desk.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

#include "main_form.h"
#include "quick_add_form.h"
#include "text_utils.h"
#include "window_activation.h"

namespace tovik {

// Number 12, title Milk and due label today give: Added #12 "Milk", due today. The title goes in
// last and the due part is appended separately, so a "%1" in a title stays as typed.
QString AddedText(const TTodoItem& item) {
    QString text =
        QCoreApplication::translate("CommandDesk", "Added #%1 \"%2\"").arg(item.Ref).arg(FromUtf8(item.Title));
    if (!item.DueLabel.empty())
        text += QCoreApplication::translate("CommandDesk", ", due %1").arg(FromUtf8(item.DueLabel));
    return text;
}

TCommandDesk::~TCommandDesk() {
    // Harmless after an earlier Detach: the queue is empty by then and the QPointer is null.
    Detach();
}

void TCommandDesk::Handle(const TInstanceCommand& command, TInstanceServer::TAnswer answer) {
    if (Ended_) return answer({false, QCoreApplication::translate("CommandDesk", "TovikTodo is ending.")});
    if (List_) return Run(command, answer);
    if (command.Command == TInstanceCommand::Show) {
        // The sign-in window, while there is no list window yet.
        if (QWidget* modal = QApplication::activeModalWidget()) BringForward(*modal, command.ActivationToken);
        return answer({true, QString()});
    }
    // An item waits for the sign-in, whose window it brings forward.
    if (command.Command == TInstanceCommand::Add)
        if (QWidget* modal = QApplication::activeModalWidget()) BringForward(*modal, command.ActivationToken);
    // An add or quick-add is not answered yet; its answer comes from Attach or Detach.
    Waiting_.emplace_back(command, std::move(answer));
}

void TCommandDesk::Attach(TfrmMain& list) {
    List_ = &list;
    // Taken out of the member first, so the loop runs over a list that nothing else changes.
    auto waiting = std::move(Waiting_);
    Waiting_.clear();
    for (const auto& [command, answer] : waiting) Run(command, answer);
}

void TCommandDesk::Detach() {
    List_ = nullptr;
    // Set before the answers below go out: a command arriving from within one is refused, not
    // added to the queue being walked.
    Ended_ = true;
    // The add window's callback holds a plain pointer to the list window, so it must go before
    // that window does.
    delete QuickAdd_;
    for (const auto& waiting : Waiting_)
        waiting.second({false, QCoreApplication::translate("CommandDesk", "TovikTodo is ending.")});
    Waiting_.clear();
}

void TCommandDesk::Run(const TInstanceCommand& command, const TInstanceServer::TAnswer& answer) {
    switch (command.Command) {
        case TInstanceCommand::Show:
            List_->ShowListWith(command.ActivationToken);
            return answer({true, QString()});
        case TInstanceCommand::QuickAdd:
            OpenQuickAdd(command.ActivationToken);
            return answer({true, QString()});
        case TInstanceCommand::Add:
            // A waiting item is taken in: a failure would invite a second add of it.
            List_->AddItem(command.Title, command.Due,
                           [answer](TAddEnd end, const TTodoItem* added, const QString& text) {
                               // Only Failed is reported as a failure. Without an added item, as
                               // for one still waiting, the text given stands in for AddedText.
                               if (end == TAddEnd::Failed) return answer({false, text});
                               answer({true, added ? AddedText(*added) : text});
                           });
            return;
    }
}

void TCommandDesk::OpenQuickAdd(const QString& activationToken) {
    if (!List_) return;
    // The QPointer turns null when the window is destroyed, so a new one is made then; otherwise
    // the same window is presented again.
    if (!QuickAdd_) {
        TfrmMain* list = List_;
        QuickAdd_ = new TfrmQuickAdd([list](const QString& title, const QString& due, auto done) {
            list->AddItem(title, due, [done](TAddEnd end, const TTodoItem*, const QString& text) { done(end, text); });
        });
    }
    QuickAdd_->Present(activationToken);
}

}  // namespace tovik
