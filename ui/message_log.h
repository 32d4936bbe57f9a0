// The chat's messages in a read-only text box, kept up to date without
// rebuilding it: messages that are new since the last showing are appended,
// and only the newest ones stay on screen.
#pragma once

#include <deque>
#include <vector>

#include <QString>

class QPlainTextEdit;

namespace tovik {

class TMessageLog {
public:
    // At most this many messages are on screen; older ones leave the top.
    static constexpr size_t MaxShown = 1000;

    // The box breaks a word longer than a line anywhere.
    explicit TMessageLog(QPlainTextEdit& box);

    // Shows `entries` (one text per message, oldest first; only the last
    // MaxShown count). Entries already on screen stay; when the list does
    // not continue what is shown, the box is filled anew. A reader who has
    // scrolled up stays where they are; otherwise the newest is in view.
    void Show(const std::vector<QString>& entries);

private:
    // How many entries at the start of `wanted` continue what is on screen,
    // counting from the end of what is shown; -1 when they do not.
    long Overlap(const std::vector<QString>& wanted) const;
    void Refill(const std::vector<QString>& wanted);
    void DropOldest(size_t count);
    void Append(const std::vector<QString>& wanted, size_t from);

    QPlainTextEdit& Box_;
    std::deque<QString> Shown_;
};

}  // namespace tovik
