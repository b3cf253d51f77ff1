#pragma once

#include "presentation/ClipboardsTableView.h"
#include "presentation/logic/ClipboardsPresenterView.h"
#include "presentation/logic/PopupKeyNavigator.h"
#include "presentation/logic/PopupServices.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class ClipboardCell;
class ClipboardsPresenter;
class PasswordGeneratorCell;
class ProgressIndicator;
class ProtectedPane;
class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;
class CategorySegmentedControl;
class UnlockView;

namespace Ui {
class ClipboardsViewController;
}

// The content of the history popup (ClipboardsViewController.ui): a 60 px header with the
// category control and the buttons, and under it the list of the chosen category or search,
// rebuilt from scratch whenever either changes. The protected category shows the PIN pad
// instead of the list while locked, and the password strip under the list while unlocked.
//
// It owns its presenter and carries out the presenter's row changes on its list. The navigation
// keys of the open popup (handleKey) are worked out by a PopupKeyNavigator, and the PIN pad and
// password strip belong to a ProtectedPane; this class carries out what they report. What the
// popup cannot do itself (close, open the settings, sync) it asks for with a signal.
class ClipboardsViewController final : public QWidget,
                                       public ClipboardsPresenterView,
                                       public ClipboardsTableDataSource {
    Q_OBJECT
public:
    explicit ClipboardsViewController(const PopupServices& services, QWidget* parent = nullptr);
    ~ClipboardsViewController() override;

    static const QString NoItemsText;
    static const QString NoSearchResultText;

    double cellHeight = 80.0;
    double visualEffectViewHeight = 60.0;

    // The row the keyboard highlights.
    int virtualRow() const { return m_keys.virtualRow(); }

    ClipboardsPresenter* presenter();

    // The list and its scroll view (one widget here); null while no list is built.
    ClipboardsTableView* scrollView() const { return m_tableView.data(); }
    ClipboardsTableView* tableView() const { return m_tableView.data(); }
    PasswordGeneratorCell* passwordGeneratorCell() const;
    UnlockView* unlockView() const;

    QLabel* noItemsTextField() const;
    QToolButton* butSettings() const;
    QToolButton* butSearch() const;
    QToolButton* butSync() const;
    QToolButton* butHideSearch() const;
    QFrame* headerView() const;
    QFrame* visualEffectView() const;
    CategorySegmentedControl* kindSegmentedControl() const;
    QLineEdit* searchTextField() const;
    ProgressIndicator* progressIndicator() const;

    // The popup was shown (every opening, also of a cached popup).
    void viewDidAppear();

    // Keyboard navigation of the open popup.
    void handleKey(const Key& key);
    void moveHighlight(int from, int to);
    void showSearch();
    void hideSearch();
    void searchFor(const QString& text);
    // The padlock of the protected segment follows the lock state.
    void refreshLockIcon();

    // ClipboardsPresenterView
    void beginUpdates() override;
    void endUpdates() override;
    void removeRows(const RowIndexes& rows) override;
    void insertRows(const RowIndexes& rows) override;
    void appendRows(int count) override;
    void updateVisibleRows() override;
    void startProgress() override;
    void stopProgress() override;

    // ClipboardsTableDataSource
    int numberOfRowsInTableView(ClipboardsTableView* tableView) override;
    ClipboardCell* tableViewViewForRow(ClipboardsTableView* tableView, int row) override;

Q_SIGNALS:
    // A row was chosen, or Escape pressed: the popup should close.
    void hideRequested();
    void settingsRequested();
    // The sync button: a full sync run.
    void syncRequested();
    // A category other than recent was chosen (the hourly sync check).
    void synchronisedCategoryChosen();

public Q_SLOTS:
    void handleKindSegmentedControl();
    void handleSearch();
    void handleHideSearch();
    void handleSettings();
    void handleSync();
    void handleSearchTextEdited(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyLook();
    void buildTable();
    void tearDownList();
    void reloadTable();
    void reloadRow(int row);
    void configureCell(ClipboardCell* cell, int row);
    void clickRow(int row);
    void chooseCategory(int segment);
    void extendSearch(const QString& text);
    void shortenSearch(const QString& text);
    bool isProtected() const;
    void setProtected(bool value);
    void updateSyncButton();
    void layoutContent();
    int listHeight() const;

    std::unique_ptr<Ui::ClipboardsViewController> m_ui;
    PopupServices m_services;
    std::unique_ptr<ClipboardsPresenter> m_presenter;
    QPointer<ClipboardsTableView> m_tableView;
    ProtectedPane* m_protectedPane;
    PopupKeyNavigator m_keys;
};
