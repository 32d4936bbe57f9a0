/*
 * Keeps a text box in step with a list of messages by changing only its two ends. Each showing is
 * matched against a copy of the texts already in the box; the oldest are then cut and new ones
 * added, or the box is refilled when nothing matches. That copy and the box must change together,
 * as cuts are measured from the copy.
 */
#include "message_log.h"

#include <algorithm>

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextOption>

namespace tovik {

TMessageLog::TMessageLog(QPlainTextEdit& box) : Box_(box) {
    Box_.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Nobody undoes what the log shows; kept, every message appended and
    // dropped over a long run would stay in the document's undo stack.
    Box_.setUndoRedoEnabled(false);
}

// Tries the longest remainder first, so repeated texts keep as much as possible: with A B C shown
// and B C D wanted, dropping none fails, dropping A matches B C, and the result is 2.
long TMessageLog::Overlap(const std::vector<QString>& wanted) const {
    if (wanted.empty() || Shown_.empty()) return -1;
    for (size_t dropped = 0; dropped < Shown_.size(); ++dropped) {
        const size_t kept = Shown_.size() - dropped;
        if (kept > wanted.size()) continue;
        if (std::equal(Shown_.begin() + static_cast<long>(dropped), Shown_.end(), wanted.begin()))
            return static_cast<long>(kept);
    }
    return -1;
}

void TMessageLog::Show(const std::vector<QString>& entries) {
    const size_t first = entries.size() > kMaxShown ? entries.size() - kMaxShown : 0;
    const std::vector<QString> wanted(entries.begin() + static_cast<long>(first), entries.end());
    const long kept = Overlap(wanted);
    if (kept == static_cast<long>(Shown_.size()) && kept == static_cast<long>(wanted.size())) return;  // nothing new
    if (wanted.empty() && Shown_.empty()) return;

    QScrollBar* bar = Box_.verticalScrollBar();
    // Read before the edits, which move the maximum.
    const bool atEnd = bar->value() >= bar->maximum();
    const int readerAt = bar->value();
    Box_.setUpdatesEnabled(false);
    if (kept < 0) {
        Refill(wanted);
    } else {
        DropOldest(Shown_.size() - static_cast<size_t>(kept));
        Append(wanted, static_cast<size_t>(kept));
    }
    if (atEnd) {
        Box_.moveCursor(QTextCursor::End);
        bar->setValue(bar->maximum());
    } else {
        bar->setValue(readerAt);
    }
    Box_.setUpdatesEnabled(true);
}

void TMessageLog::Refill(const std::vector<QString>& wanted) {
    Shown_.clear();
    Box_.clear();
    Append(wanted, 0);
}

// Lengths in QString units serve as document positions, so entries must be in the box exactly as
// stored, with nothing between them.
void TMessageLog::DropOldest(size_t count) {
    if (count == 0) return;
    int length = 0;
    for (size_t i = 0; i < count; ++i) length += static_cast<int>(Shown_[i].size());
    QTextCursor cursor(Box_.document());
    cursor.setPosition(0);
    cursor.setPosition(length, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    Shown_.erase(Shown_.begin(), Shown_.begin() + static_cast<long>(count));
}

// Adds no separator: an entry brings its own line break.
void TMessageLog::Append(const std::vector<QString>& wanted, size_t from) {
    if (from >= wanted.size()) return;
    QString text;
    for (size_t i = from; i < wanted.size(); ++i) {
        text += wanted[i];
        Shown_.push_back(wanted[i]);
    }
    QTextCursor cursor(Box_.document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
}

}  // namespace tovik
