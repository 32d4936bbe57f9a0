// The crossed-off window: the finished items with their numbers and notes;
// a note can be added to one, or it can be put back on the list.
#pragma once

#include <functional>
#include <string>

#include <QDialog>

#include "tovik_models.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace tovik {

class TCallRunner;
class TTovikApi;

class TfrmDone : public QDialog {
public:
    // Opens the window modally and returns once it has closed.
    static void Show(QWidget* owner, const TTovikApi& api, const std::string& token);

    // Builds the window and asks for the finished items (a failure shows in it).
    TfrmDone(QWidget* owner, const TTovikApi& api, std::string token);

    const TTodoItems& Items() const { return Items_; }
    int32_t Total() const { return Total_; }

    void LoadItems();
    bool Busy() const;
    // A copy of the selected row's item; false (and an empty item) when no row is selected.
    bool Selected(TTodoItem& item) const;

    void NoteClick();
    void PutBackClick();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void BuildUI();
    void Render();
    void ShowError(const std::exception& error);
    // Changes one item on the service, then reloads the window's list.
    void ChangeItem(std::function<void(const TTovikApi&, const std::string& token)> change);

    std::string Token_;
    TCallRunner* Calls_ = nullptr;
    TTodoItems Items_;
    int32_t Total_ = 0;

    QLabel* TitleLabel = nullptr;
    QLabel* CountLabel = nullptr;
    QListWidget* ItemList = nullptr;
    QPushButton* NoteButton = nullptr;
    QPushButton* PutBackButton = nullptr;
    QPushButton* CloseButton = nullptr;
    QLabel* ErrorLabel = nullptr;
};

}  // namespace tovik
