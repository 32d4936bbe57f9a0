/*
 * Shows one status text in a label that the window owns. Both Guarded functions and the handler
 * from ShowFailure turn a failure into a red text through SayFailure and Say, while ShowStatusNote
 * does the drawing and then calls StatusLineChanged. The label must be handed over with
 * SetStatusLabel first, since the other steps use it unchecked.
 */
#include "status_line.h"

#include <QAccessible>
#include <QLabel>

#include "elided_label.h"
#include "failure_words.h"
#include "tovik_theme.h"

namespace tovik {

QString FailureText(const std::exception& failure) {
    return TranslatedFailure(QString::fromUtf8(failure.what()));
}

bool Guarded(const std::function<void()>& action, const TFailureHandler& failed) {
    try {
        action();
        return true;
    } catch (const std::exception& failure) {
        failed(failure);
        return false;
    }
}

void TStatusLine::Say(const QString& text, bool error) {
    // Said again while it shows (a chat refresh every few seconds): not announced again.
    const bool fresh = text != StatusText();
    ShowStatusNote(text, error ? DangerColour : SuccessColour);
    // Freshness was taken before ShowStatusNote replaced the text. A hidden line reads as empty,
    // so the same words said after a hide are announced again.
    if (text.isEmpty() || !fresh) return;
    QAccessibleEvent announce(Line_, QAccessible::Alert);
    QAccessible::updateAccessibility(&announce);
}

void TStatusLine::SayFailure(const std::exception& failure) {
    Say(FailureText(failure), true);
}

bool TStatusLine::Guarded(const std::function<void()>& action) {
    // The qualifier is needed: the member of the same name hides the free function here.
    return tovik::Guarded(action, ShowFailure());
}

TFailureHandler TStatusLine::ShowFailure() {
    // The handler keeps a bare pointer to this object, so it must not run after the window is
    // gone.
    return [this](const std::exception& failure) { SayFailure(failure); };
}

void TStatusLine::SetStatusLabel(QLabel& line) {
    Line_ = &line;
    Line_->hide();
}

void TStatusLine::ShowStatusNote(const QString& text, TThemeColour colour) {
    Text_ = text;
    // A one-line label cuts a longer text and shows it whole in its tooltip.
    if (Line_->wordWrap())
        Line_->setText(text);
    else
        ShowElided(*Line_, text, Line_->width());
    Line_->setHidden(text.isEmpty());
    SetTextColour(*Line_, colour);
    StatusLineChanged();
}

void TStatusLine::RefitStatusLine() {
    if (!Line_->wordWrap()) ShowElided(*Line_, Text_, Line_->width());
}

QString TStatusLine::StatusText() const {
    // isHidden asks about the label's own flag, so a text said before the window is shown still
    // counts.
    return Line_->isHidden() ? QString() : Text_;
}

QColor TStatusLine::StatusColour() const {
    return Line_->palette().color(QPalette::WindowText);
}

}  // namespace tovik
