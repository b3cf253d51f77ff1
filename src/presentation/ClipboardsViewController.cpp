/*
 * The popup's main view. It owns the header (category control, search field, settings and sync
 * buttons), the protected pane and a ClipboardsTableView that it builds per category or search. It
 * acts as both the table's data source and the view of a lazily created ClipboardsPresenter: the
 * presenter calls beginUpdates, insertRows, removeRows and related methods, and the controller
 * forwards them to the table. Changing category, searching or changing the lock always tears the
 * list down and rebuilds it before the presenter fetches. Key input is turned into a PopupKeyState
 * and given to m_keys, whose signals come back as row clicks, highlight moves, category choices
 * and search edits.
 */
#include "presentation/ClipboardsViewController.h"

#include "platform/AccessibilityTrust.h"
#include "platform/Log.h"
#include "presentation/CategorySegmentedControl.h"
#include "presentation/ClipboardCell.h"
#include "presentation/Icons.h"
#include "presentation/ProgressIndicator.h"
#include "presentation/logic/CellPresenter.h"
#include "presentation/logic/ClipboardsPresenter.h"
#include "protection/ProtectionLock.h"
#include "protection/ui/ProtectedPane.h"
#include "store/CoreDataRepository.h"
#include "ui_ClipboardsViewController.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

// Shown when the list is empty; showSearch and hideSearch swap this text for NoSearchResultText.
const QString ClipboardsViewController::NoItemsText =
    QStringLiteral("No items yet, copy something to clipboard!");
const QString ClipboardsViewController::NoSearchResultText = QStringLiteral("No search result!");

namespace {

constexpr int ProtectedSegment = PopupKeyNavigator::ProtectedSegment;

const QString HeaderButtonStyle =
    QStringLiteral("QToolButton { border: none; border-radius: 6px; background: transparent; padding: 3px; }"
                   "QToolButton:hover { background: rgba(0, 0, 0, 0.07); }"
                   "QToolButton:pressed { background: rgba(0, 0, 0, 0.13); }");

} // namespace

ClipboardsViewController::ClipboardsViewController(const PopupServices& services, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::ClipboardsViewController>()), m_services(services) {
    // setupUi must run first: the protected pane is placed inside visualEffectView, and applyLook
    // styles the widgets it creates.
    m_ui->setupUi(this);
    m_protectedPane = new ProtectedPane(visualEffectView(), m_services.keychain, m_services.pasteboard,
                                        m_services.passwordSuggestion);
    applyLook();

    // Unlocking, resetting the PIN and asking to lock all go through setProtected, which rebuilds
    // the list for the new lock state.
    connect(m_protectedPane, &ProtectedPane::unlocked, this, [this] { setProtected(false); });
    connect(m_protectedPane, &ProtectedPane::pinReset, this, [this] { setProtected(true); });
    connect(m_protectedPane, &ProtectedPane::lockRequested, this, [this] { setProtected(true); });
    connect(m_protectedPane, &ProtectedPane::passwordSaved, this,
            [this](const QString& password) { presenter()->savePassword(password); });

    connect(&m_keys, &PopupKeyNavigator::pinInput, m_protectedPane, &ProtectedPane::handlePinInput);
    connect(&m_keys, &PopupKeyNavigator::rowChosen, this, &ClipboardsViewController::clickRow);
    connect(&m_keys, &PopupKeyNavigator::categoryChosen, this, &ClipboardsViewController::chooseCategory);
    connect(&m_keys, &PopupKeyNavigator::highlightMoved, this, &ClipboardsViewController::moveHighlight);
    connect(&m_keys, &PopupKeyNavigator::searchExtended, this, &ClipboardsViewController::extendSearch);
    connect(&m_keys, &PopupKeyNavigator::searchShortened, this, &ClipboardsViewController::shortenSearch);
    connect(&m_keys, &PopupKeyNavigator::closeRequested, this, &ClipboardsViewController::hideRequested);

    // The view is loaded: select the last chosen category, start without search, and build
    // the first list once loading is over.
    const int lastCategory = presenter()->appDefaults().getInt(AppStatus::lastSelectedCategory);
    // A stored category outside 0..ProtectedSegment is clamped to the nearest end.
    kindSegmentedControl()->setSelectedSegment(std::clamp(lastCategory, 0, ProtectedSegment));
    hideSearch();
    // Building the first list waits for the event loop, so the constructor returns before the
    // presenter fetches.
    QTimer::singleShot(0, this, &ClipboardsViewController::handleKindSegmentedControl);
}

ClipboardsViewController::~ClipboardsViewController() {
    Log::print(QStringLiteral("Release clipboards"));
    // The list is torn down before the presenter is reset, so the table no longer has this
    // controller as data source while the presenter is destroyed.
    tearDownList();
    m_presenter.reset(); // goes before the view it reports to
}

// Created on first use and kept for the controller's life. The category signal and URL opener are
// wired once, at creation.
ClipboardsPresenter* ClipboardsViewController::presenter() {
    if (!m_presenter) {
        m_presenter = std::make_unique<ClipboardsPresenter>(this, this, m_services);
        connect(m_presenter.get(), &ClipboardsPresenter::synchronisedCategoryChosen, this,
                &ClipboardsViewController::synchronisedCategoryChosen);
        m_presenter->setUrlOpener([](const QUrl& url) { QDesktopServices::openUrl(url); });
    }
    return m_presenter.get();
}

PasswordGeneratorCell* ClipboardsViewController::passwordGeneratorCell() const {
    return m_protectedPane->passwordStrip();
}
UnlockView* ClipboardsViewController::unlockView() const {
    return m_protectedPane->pinPad();
}
QLabel* ClipboardsViewController::noItemsTextField() const {
    return m_ui->noItemsTextField;
}
QToolButton* ClipboardsViewController::butSettings() const {
    return m_ui->butSettings;
}
QToolButton* ClipboardsViewController::butSearch() const {
    return m_ui->butSearch;
}
QToolButton* ClipboardsViewController::butSync() const {
    return m_ui->butSync;
}
QToolButton* ClipboardsViewController::butHideSearch() const {
    return m_ui->butHideSearch;
}
QFrame* ClipboardsViewController::headerView() const {
    return m_ui->headerView;
}
QFrame* ClipboardsViewController::visualEffectView() const {
    return m_ui->visualEffectView;
}
CategorySegmentedControl* ClipboardsViewController::kindSegmentedControl() const {
    return m_ui->kindSegmentedControl;
}
QLineEdit* ClipboardsViewController::searchTextField() const {
    return m_ui->searchTextField;
}
ProgressIndicator* ClipboardsViewController::progressIndicator() const {
    return m_ui->progressIndicator;
}

void ClipboardsViewController::applyLook() {
    setAttribute(Qt::WA_TranslucentBackground);
    visualEffectView()->setStyleSheet(QStringLiteral(
        "QFrame#visualEffectView { background: rgb(246, 246, 248); border: 1px solid rgba(0, 0, 0, 0.16);"
        " border-radius: 8px; }"
        "QFrame#headerView { background: transparent; border: none;"
        " border-bottom: 1px solid rgba(0, 0, 0, 0.08); border-radius: 0; }"));
    // The header has a fixed height equal to visualEffectViewHeight, which listHeight and
    // layoutContent subtract.
    headerView()->setFixedHeight(int(visualEffectViewHeight));

    const QColor normal(0x5f, 0x63, 0x68);
    const QColor active(0x1d, 0x1d, 0x1f);
    const struct {
        QToolButton* button;
        const char* icon;
    } buttons[] = {{butSettings(), "settings"},
                   {butSearch(), "search"},
                   {butSync(), "sync"},
                   {butHideSearch(), "close"}};
    // All four header buttons share one look: an 18 px icon, dark when hovered or pressed, in a 28
    // px square that takes no keyboard focus.
    for (const auto& entry : buttons) {
        entry.button->setIcon(
            Icons::tinted(QString::fromLatin1(entry.icon), normal, active, active, QSize(18, 18)));
        entry.button->setIconSize(QSize(18, 18));
        entry.button->setFixedSize(28, 28);
        entry.button->setStyleSheet(HeaderButtonStyle);
        entry.button->setFocusPolicy(Qt::NoFocus);
        entry.button->setCursor(Qt::PointingHandCursor);
    }
    kindSegmentedControl()->setToolTip(QStringLiteral("protected"), ProtectedSegment);
    refreshLockIcon();

    searchTextField()->setStyleSheet(QStringLiteral(
        "QLineEdit { background: white; border: 1px solid rgba(0, 0, 0, 0.14); border-radius: 7px;"
        " padding: 4px 6px; font-size: 13px; color: rgb(29, 29, 31);"
        " selection-background-color: rgb(52, 103, 214); }"
        "QLineEdit:focus { border: 2px solid rgba(52, 103, 214, 0.7); padding: 3px 5px; }"));
    searchTextField()->addAction(
        Icons::tinted(QStringLiteral("search"), normal, normal, normal, QSize(16, 16)),
        QLineEdit::LeadingPosition);
    searchTextField()->setMinimumHeight(30);
    searchTextField()->setMinimumWidth(250);

    QFont emptyFont = font();
    emptyFont.setPixelSize(13);
    noItemsTextField()->setFont(emptyFont);
    noItemsTextField()->setStyleSheet(
        QStringLiteral("color: rgba(60, 60, 67, 0.6); background: transparent;"));
    progressIndicator()->setFixedSize(28, 28);
}

// The protected segment's icon follows the lock state. It is refreshed after every lock change and
// each time the popup appears.
void ClipboardsViewController::refreshLockIcon() {
    const QColor normal(0x5f, 0x63, 0x68);
    const QColor checked(0x1d, 0x1d, 0x1f);
    const QString name = isProtected() ? QStringLiteral("lock-closed") : QStringLiteral("lock-open");
    kindSegmentedControl()->setImage(Icons::tinted(name, normal, checked, checked, QSize(14, 14)),
                                     ProtectedSegment);
}

int ClipboardsViewController::listHeight() const {
    // Never negative, even when the widget is shorter than the header.
    return std::max(0, height() - int(visualEffectViewHeight));
}

bool ClipboardsViewController::isProtected() const {
    return m_services.protectionLock.locked();
}

// The lock is changed first, because handleKindSegmentedControl reads it to choose between pin pad
// and list.
void ClipboardsViewController::setProtected(bool value) {
    m_services.protectionLock.setLocked(value);
    refreshLockIcon();
    handleKindSegmentedControl();
}

void ClipboardsViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutContent();
}

void ClipboardsViewController::layoutContent() {
    visualEffectView()->setGeometry(rect());
    headerView()->setGeometry(0, 0, width(), int(visualEffectViewHeight));
    const int top = int(visualEffectViewHeight);
    // Inset by the popup's border, so rows never paint over the rounded frame.
    const QRect listArea = m_protectedPane->layout(QRect(1, top, width() - 2, std::max(0, listHeight() - 1)));
    if (m_tableView) {
        m_tableView->setGeometry(listArea);
    }
    // The empty-list message sits 40 px below the header with 24 px margins on each side.
    noItemsTextField()->setGeometry(24, top + 40, std::max(0, width() - 48), 60);
}

void ClipboardsViewController::viewDidAppear() {
    layoutContent();
    refreshLockIcon();
    butSearch()->hide();
    // Each opening starts at the newest entry with no row highlighted, even when the popup was
    // kept from an earlier opening.
    if (m_tableView) {
        // A row still highlighted from the previous opening (by pointer or keys) is cleared before
        // the list scrolls to the top.
        if (ClipboardCell* cell = m_tableView->viewAtRow(m_keys.virtualRow());
            cell != nullptr && cell->mouseInside) {
            cell->mouseExited();
        }
        m_tableView->scrollRowToVisible(0);
    }
    m_keys.setVirtualRow(0);
    setFocus(Qt::ActiveWindowFocusReason);
}

void ClipboardsViewController::buildTable() {
    // An existing table is reused and only laid out again.
    if (m_tableView) {
        layoutContent();
        return;
    }
    auto* table = new ClipboardsTableView(visualEffectView());
    table->setRowHeight(int(cellHeight));
    table->setDataSource(this);
    // Every row view is a new ClipboardCell parented to the table's viewport.
    table->registerCell([](QWidget* parent) { return new ClipboardCell(parent); });
    m_tableView = table;
    layoutContent();
    table->show();
    // The table is created after the message label, so it would stack on top; raising keeps the
    // message visible.
    noItemsTextField()->raise();
}

void ClipboardsViewController::tearDownList() {
    if (m_tableView) {
        // Later: the list may be in the middle of delivering a click.
        m_tableView->setDataSource(nullptr);
        m_tableView->unregisterCell();
        m_tableView->hide();
        // Clearing the data source and factory first means nothing can ask this controller for
        // rows before deleteLater runs.
        m_tableView->deleteLater();
        m_tableView = nullptr;
    }
    m_protectedPane->clear();
}

void ClipboardsViewController::reloadTable() {
    if (!m_tableView) {
        return;
    }
    m_tableView->reloadData();
    // The empty message shows exactly when the reloaded list has no rows.
    noItemsTextField()->setVisible(m_tableView->numberOfRows() == 0);
}

void ClipboardsViewController::handleKindSegmentedControl() {
    tearDownList();
    const int segment = kindSegmentedControl()->selectedSegment();
    // A segment that maps to no kind falls back to recent.
    const CClipboardItemKind kind = clipboardItemKindFromRaw(segment).value_or(CClipboardItemKind::recent);

    // A locked protected category shows the pin pad instead of a list. The presenter's kind and
    // the saved category are left unchanged.
    if (segment == ProtectedSegment && isProtected()) {
        m_protectedPane->showPinPad();
        layoutContent();
        noItemsTextField()->hide();
        updateSyncButton();
        return;
    }

    // Order matters: the table must exist and the presenter must know its kind and have fetched
    // before reloadTable asks for the row count.
    buildTable();
    presenter()->setKind(kind);
    presenter()->appDefaults().setValue(segment, AppStatus::lastSelectedCategory);
    presenter()->fetch();
    reloadTable();
    updateSyncButton();

    // The protected category, when open, also shows the password strip above the list.
    if (presenter()->kind() == CClipboardItemKind::protected_) {
        m_protectedPane->showPasswordStrip();
        layoutContent();
    }
}

void ClipboardsViewController::updateSyncButton() {
    // Only synchronised categories offer the sync button, and only while the busy indicator
    // does not stand in its place.
    const bool synchronised = presenter()->kind() != CClipboardItemKind::recent;
    const bool cloudOn = presenter()->settings().getBool(UserPreferences::icloud);
    // E.g. with cloud sync on and kind recent, the button stays hidden; it is also hidden while
    // the progress indicator animates.
    butSync()->setVisible(cloudOn && synchronised && !progressIndicator()->isAnimating());
}

void ClipboardsViewController::handleSearch() {
    if (searchTextField()->isHidden()) {
        showSearch();
    } else {
        hideSearch();
    }
}

// Closing the search also rebuilds the list of the selected category.
void ClipboardsViewController::handleHideSearch() {
    hideSearch();
    handleKindSegmentedControl();
}

void ClipboardsViewController::handleSettings() {
    Q_EMIT settingsRequested();
}

void ClipboardsViewController::handleSync() {
    Q_EMIT syncRequested();
}

void ClipboardsViewController::handleSearchTextEdited(const QString& text) {
    // Clearing the field acts like closing the search.
    if (text.isEmpty()) {
        handleHideSearch();
    } else {
        searchFor(text);
    }
}

void ClipboardsViewController::showSearch() {
    // The search field takes the place of the category control while it is open.
    kindSegmentedControl()->hide();
    searchTextField()->show();
    butHideSearch()->show();
    noItemsTextField()->setText(NoSearchResultText);
    // Focus goes to the field only while the popup window is active.
    if (isActiveWindow()) {
        searchTextField()->setFocus(Qt::OtherFocusReason);
    }
}

void ClipboardsViewController::hideSearch() {
    // Focus is read before the field hides. If it had focus, focus returns to this widget so
    // keyPressEvent keeps receiving keys.
    const bool hadFocus = searchTextField()->hasFocus();
    searchTextField()->setText(QString());
    searchTextField()->hide();
    butHideSearch()->hide();
    kindSegmentedControl()->show();
    noItemsTextField()->setText(NoItemsText);
    if (hadFocus) {
        setFocus(Qt::OtherFocusReason);
    }
}

void ClipboardsViewController::searchFor(const QString& text) {
    // Each query gets a new table and a new fetch.
    tearDownList();
    buildTable();
    // While the protected entries are locked, a search does not show them.
    presenter()->search(text, !isProtected());
    presenter()->fetch();
    reloadTable();
}

void ClipboardsViewController::beginUpdates() {
    if (m_tableView) {
        m_tableView->beginUpdates();
    }
}

void ClipboardsViewController::endUpdates() {
    if (m_tableView) {
        m_tableView->endUpdates();
        // A list that became empty says so.
        if (m_tableView->numberOfRows() == 0 && unlockView() == nullptr) {
            noItemsTextField()->show();
        } else if (m_tableView->numberOfRows() > 0) {
            noItemsTextField()->hide();
        }
    }
}

void ClipboardsViewController::removeRows(const RowIndexes& rows) {
    if (m_tableView) {
        m_tableView->removeRows(rows);
    }
}

void ClipboardsViewController::insertRows(const RowIndexes& rows) {
    if (!m_tableView) {
        return;
    }
    const int count = m_tableView->numberOfRows();
    // The insertion is applied only if the highest index is below the table's current count, e.g.
    // rows {0, 1} with 5 rows. Otherwise, e.g. row 7 with 5 rows, the table reloads from the
    // presenter. An empty set needs at least one row.
    const bool fits = rows.empty() ? count >= 1 : *rows.rbegin() < count;
    if (fits) {
        m_tableView->insertRows(rows);
        return;
    }
    const int highest = rows.empty() ? 0 : *rows.rbegin();
    Log::print(QStringLiteral("Not enough rows in tableview ") + QString::number(count) + QLatin1Char(' ') +
               QString::number(highest));
    noItemsTextField()->hide();
    m_tableView->reloadData();
}

void ClipboardsViewController::appendRows(int count) {
    if (!m_tableView || count <= 0) {
        return;
    }
    m_tableView->appendRows(count);
    // Rows were added, so the empty message goes, unless unlockView() returns non-null.
    if (unlockView() == nullptr) {
        noItemsTextField()->hide();
    }
}

void ClipboardsViewController::updateVisibleRows() {
    if (!m_tableView) {
        return;
    }
    // The on-screen row numbers are collected first and then each is reconfigured.
    QList<int> rows;
    for (const auto& [row, cell] : m_tableView->visibleViews()) {
        rows.append(row);
    }
    for (const int row : rows) {
        reloadRow(row);
    }
}

void ClipboardsViewController::reloadRow(int row) {
    ClipboardCell* cell = m_tableView ? m_tableView->viewAtRow(row) : nullptr;
    // Only rows that have a view on screen and that the presenter still holds are refreshed.
    if (cell == nullptr || !presenter()->clipboardAt(row)) {
        return;
    }
    configureCell(cell, row);
}

void ClipboardsViewController::startProgress() {
    progressIndicator()->startAnimation();
    // The busy indicator stands where the sync button was; stopProgress lets updateSyncButton
    // decide again.
    butSync()->hide();
}

void ClipboardsViewController::stopProgress() {
    progressIndicator()->stopAnimation();
    updateSyncButton();
}

int ClipboardsViewController::numberOfRowsInTableView(ClipboardsTableView*) {
    return presenter()->numberOfClipboards();
}

ClipboardCell* ClipboardsViewController::tableViewViewForRow(ClipboardsTableView* tableView, int row) {
    if (!presenter()->clipboardAt(row)) {
        return nullptr;
    }
    // A null view from makeView (no factory registered) leaves the row empty.
    ClipboardCell* cell = tableView->makeView();
    if (cell == nullptr) {
        return nullptr;
    }
    configureCell(cell, row);

    // A pooled view can outlive this controller, so each callback checks the guarded pointer
    // first. The row comes from the clicked cell's rowIndex at click time, not the row it was made
    // for. Each reuse of a view replaces all five callbacks.
    const QPointer<ClipboardsViewController> self(this);
    cell->didClick = [self](ClipboardCell* clicked) {
        if (!self) {
            return;
        }
        // Choosing an entry pastes it, then asks for the popup to close.
        self->presenter()->pasteClipboard(clicked->rowIndex);
        Q_EMIT self->hideRequested();
    };
    cell->didClickRemove = [self](ClipboardCell* clicked) {
        if (self) {
            self->presenter()->deleteClipboard(clicked->rowIndex);
        }
    };
    cell->didClickSnippet = [self](ClipboardCell* clicked) {
        if (self) {
            self->presenter()->moveToSnippets(clicked->rowIndex);
        }
    };
    cell->didClickProtected = [self](ClipboardCell* clicked) {
        if (self) {
            self->presenter()->moveToProtected(clicked->rowIndex);
        }
    };
    cell->didClickLink = [self](ClipboardCell* clicked) {
        if (self) {
            self->presenter()->openLink(clicked->rowIndex);
        }
    };
    return cell;
}

void ClipboardsViewController::configureCell(ClipboardCell* cell, int row) {
    const CClipboardItemPtr item = presenter()->clipboardAt(row);
    if (!item) {
        return;
    }
    // The cell presenter is a temporary that fills this one cell. The kind comes from the selected
    // segment, which also applies during a search.
    CellPresenter cellPresenter(m_services.accessibilityTrust);
    cellPresenter.cell = cell;
    const int segment = kindSegmentedControl()->selectedSegment();
    cellPresenter.configure(*item, clipboardItemKindFromRaw(segment).value_or(CClipboardItemKind::recent),
                            row);
}

void ClipboardsViewController::clickRow(int row) {
    if (!m_tableView) {
        return;
    }
    if (ClipboardCell* cell = m_tableView->viewAtRow(row)) {
        // A keyboard choice goes through the same path as a mouse click, but only for rows that
        // have a view on screen.
        cell->mouseDown();
    }
}

void ClipboardsViewController::moveHighlight(int from, int to) {
    if (from < 0 || to < 0 || !m_tableView) {
        return;
    }
    // The list scrolls first, so the target row has a view when it is highlighted. If either index
    // is negative, nothing changes.
    m_tableView->scrollRowToVisible(to);
    if (ClipboardCell* old = m_tableView->viewAtRow(from)) {
        old->mouseExited();
    }
    if (ClipboardCell* now = m_tableView->viewAtRow(to)) {
        now->mouseEntered();
    }
}

void ClipboardsViewController::handleKey(const Key& key) {
    PopupKeyState state;
    state.segment = kindSegmentedControl()->selectedSegment();
    state.segmentCount = kindSegmentedControl()->segmentCount();
    // m_presenter is read directly rather than through presenter(), so a key press never creates
    // the presenter; before it exists the row count is 0.
    state.rowCount = m_presenter ? m_presenter->numberOfClipboards() : 0;
    state.locked = isProtected();
    state.searchText = searchTextField()->text();
    m_keys.handleKey(key, state);
}

void ClipboardsViewController::chooseCategory(int segment) {
    // Selecting the segment programmatically is followed by an explicit rebuild of the list.
    kindSegmentedControl()->setSelectedSegment(segment);
    handleKindSegmentedControl();
}

void ClipboardsViewController::extendSearch(const QString& text) {
    // The field is shown before its text is set, so the category control is already hidden when
    // the search runs.
    showSearch();
    searchTextField()->setText(text);
    searchFor(text);
}

void ClipboardsViewController::shortenSearch(const QString& text) {
    searchTextField()->setText(text);
    if (text.isEmpty()) {
        handleHideSearch();
    } else {
        searchFor(text);
    }
}

void ClipboardsViewController::keyPressEvent(QKeyEvent* event) {
    // The popup's own keys: while the navigation keys are taken globally these never arrive
    // here; otherwise (no hotkey service, or a refused grab) they work the same way. Typing
    // searches, Backspace edits the search, Escape closes.
    const bool navigation = presenter()->settings().getBool(UserPreferences::enableKeyboardNavigation);
    if (const std::optional<Key> key = PopupKeyNavigator::keyForTypedKey(
            event->key(), event->modifiers(), event->text(), navigation,
            m_services.accessibilityTrust.isProcessTrusted())) {
        // A key that keyForTypedKey maps is consumed. Anything else goes to QWidget's default
        // handling.
        handleKey(*key);
        return;
    }
    QWidget::keyPressEvent(event);
}
