// The effort dialog: how much work went into an item just now, on a scale
// of five painted blocks, with an optional one-line note.
#pragma once

#include <array>
#include <functional>

#include <QDialog>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace tovik {

// One block of the scale: chosen (solid accent), previewed (light accent)
// or empty (pale muted tone).
class TBlock : public QWidget {
public:
    TBlock(QWidget* parent, int level);

    int Level() const { return Level_; }
    bool Filled() const { return Filled_; }
    bool Hot() const { return Hot_; }
    // Each repaints the block only when the value changes.
    void SetFilled(bool value);
    void SetHot(bool value);

    // The fill of the block's current look.
    QColor FillColour() const;

    std::function<void(TBlock*)> OnHover;
    std::function<void(TBlock*)> OnUnhover;
    std::function<void(TBlock*)> OnClick;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int Level_;
    bool Filled_ = false;
    bool Hot_ = false;
};

class TfrmProgress : public QDialog {
public:
    // Shows the dialog modally with `title` as its heading. True when the
    // user pressed "Note it" (or Return): `note` is the trimmed note and
    // `blocks` the chosen amount, 0 to 5. Otherwise false, with an empty
    // note and 0 blocks.
    static bool Ask(QWidget* owner, const QString& title, QString& note, int& blocks);

    static QString HintFor(int n);

    TfrmProgress(QWidget* owner, const QString& title);

    int Chosen() const { return Chosen_; }
    TBlock* Block(int level) const { return Blocks_.at(level - 1); }

    void Redraw(int n, bool hot);
    void BlockClicked(TBlock* sender);
    void BlockHovered(TBlock* sender);
    void BlocksUnhovered(TBlock* sender);

private:
    void BuildUI(const QString& title);

    std::array<TBlock*, 5> Blocks_{};
    int Chosen_ = 0;
    QLineEdit* NoteEdit = nullptr;
    QLabel* HintLabel = nullptr;
};

}  // namespace tovik
