// A window's one status or error line, and the one way a failure reaches it.
#pragma once

#include <exception>
#include <functional>

#include <QColor>
#include <QString>

#include "tovik_theme.h"

class QLabel;

namespace tovik {

// The words a failure shows in a status line. The service client's
// failures carry their wording already (the request core gives it).
QString FailureText(const std::exception& failure);

using TFailureHandler = std::function<void(const std::exception&)>;

// Runs `action`; what it throws goes to `failed` instead of further. True
// when the action ran through.
bool Guarded(const std::function<void()>& action, const TFailureHandler& failed);

// A base for a window with one status or error line.
class TStatusLine {
public:
    // `text` in red for an error, else in green; the empty text hides the
    // line. A new text is also announced to screen readers.
    void Say(const QString& text, bool error);
    void SayFailure(const std::exception& failure);
    // Runs `action`; a failure shows in the line. True when it ran through.
    bool Guarded(const std::function<void()>& action);
    // For a call's failure, as TCallRunner::Run takes it: shown in the line.
    TFailureHandler ShowFailure();

protected:
    TStatusLine() = default;
    virtual ~TStatusLine() = default;
    TStatusLine(const TStatusLine&) = delete;
    TStatusLine& operator=(const TStatusLine&) = delete;

    // The label the window built for its line; hidden until a text is said.
    void SetStatusLabel(QLabel& line);
    // A note that is neither an error nor a confirmation, in `colour`.
    void ShowStatusNote(const QString& text, TThemeColour colour);
    // Told after every change of the line's text, e.g. to make room for it.
    virtual void StatusLineChanged() {}
    // After the line's width changed: its whole text cut to the new width.
    void RefitStatusLine();
    // What the line shows whole, and in which colour; empty while hidden.
    QString StatusText() const;
    QColor StatusColour() const;

private:
    QLabel* Line_ = nullptr;
    QString Text_;
};

}  // namespace tovik
