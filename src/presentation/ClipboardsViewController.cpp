#include "presentation/ClipboardsViewController.h"

#include "app/AppShell.h"
#include "paste/Key.h"
#include "platform/AccessibilityTrust.h"
#include "platform/Log.h"
#include "presentation/CategorySegmentedControl.h"
#include "presentation/ClipboardCell.h"
#include "presentation/Icons.h"
#include "presentation/ProgressIndicator.h"
#include "presentation/logic/CellPresenter.h"
#include "presentation/logic/ClipboardsPresenter.h"
#include "protection/ui/PasswordGeneratorCell.h"
#include "protection/ui/UnlockView.h"
#include "store/CoreDataRepository.h"
#include "ui_ClipboardsViewController.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

const QString ClipboardsViewController::NoItemsText =
    QStringLiteral("No items yet, copy something to clipboard!");
const QString ClipboardsViewController::NoSearchResultText = QStringLiteral("No search result!");

namespace {

constexpr int ProtectedSegment = 4;

AppShell* shell() {
    return AppShell::shared();
}

// Every launch starts locked; without an application object nothing unlocks.
bool isProtected() {
    return shell() == nullptr || shell()->isProtected();
}

void setProtected(bool value) {
    if (shell() != nullptr) {
        shell()->setIsProtected(value);
    }
}

const QString HeaderButtonStyle =
    QStringLiteral("QToolButton { border: none; border-radius: 6px; background: transparent; padding: 3px; }"
                   "QToolButton:hover { background: rgba(0, 0, 0, 0.07); }"
                   "QToolButton:pressed { background: rgba(0, 0, 0, 0.13); }");

} // namespace

ClipboardsViewController::ClipboardsViewController(QWidget* parent, CoreDataRepository* repository)
    : QWidget(parent), m_ui(std::make_unique<Ui::ClipboardsViewController>()),
      m_repository(repository != nullptr ? repository : &CoreDataRepository::shared()) {
    m_ui->setupUi(this);
    applyLook();

    // The view is loaded: select the last chosen category, start without search, and build
    // the first list once loading is over.
    const int lastCategory = presenter()->appDefaults().getInt(AppStatus::lastSelectedCategory);
    kindSegmentedControl()->setSelectedSegment(std::clamp(lastCategory, 0, ProtectedSegment));
    hideSearch();
    QTimer::singleShot(0, this, &ClipboardsViewController::handleKindSegmentedControl);
}

ClipboardsViewController::~ClipboardsViewController() {
    Log::print(QStringLiteral("Release clipboards"));
    tearDownList();
    m_presenter.reset(); // goes before the view it reports to
}

ClipboardsPresenter* ClipboardsViewController::presenter() {
    if (!m_presenter) {
        m_presenter = std::make_unique<ClipboardsPresenter>(this, this, *m_repository);
        m_presenter->setUrlOpener([](const QUrl& url) { QDesktopServices::openUrl(url); });
    }
    return m_presenter.get();
}

PasswordGeneratorCell* ClipboardsViewController::passwordGeneratorCell() const {
    return m_passwordGeneratorCell.data();
}
UnlockView* ClipboardsViewController::unlockView() const {
    return m_unlockView.data();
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

void ClipboardsViewController::refreshLockIcon() {
    const QColor normal(0x5f, 0x63, 0x68);
    const QColor checked(0x1d, 0x1d, 0x1f);
    const QString name = isProtected() ? QStringLiteral("lock-closed") : QStringLiteral("lock-open");
    kindSegmentedControl()->setImage(Icons::tinted(name, normal, checked, checked, QSize(14, 14)),
                                     ProtectedSegment);
}

int ClipboardsViewController::listHeight() const {
    return std::max(0, height() - int(visualEffectViewHeight));
}

bool ClipboardsViewController::isLockedProtectedCategory() const {
    return kindSegmentedControl()->selectedSegment() == ProtectedSegment && isProtected();
}

void ClipboardsViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutContent();
}

void ClipboardsViewController::layoutContent() {
    visualEffectView()->setGeometry(rect());
    headerView()->setGeometry(0, 0, width(), int(visualEffectViewHeight));
    const int top = int(visualEffectViewHeight);
    const int strip = m_passwordGeneratorCell ? PasswordStripHeight : 0;
    if (m_tableView) {
        // Inset by the popup's border, so rows never paint over the rounded frame.
        m_tableView->setGeometry(1, top, width() - 2, std::max(0, listHeight() - strip - 1));
    }
    if (m_passwordGeneratorCell) {
        m_passwordGeneratorCell->setGeometry(1, height() - PasswordStripHeight - 1, width() - 2,
                                             PasswordStripHeight);
    }
    if (m_unlockView) {
        m_unlockView->setGeometry(1, top, width() - 2, std::max(0, listHeight() - 1));
    }
    noItemsTextField()->setGeometry(24, top + 40, std::max(0, width() - 48), 60);
}

void ClipboardsViewController::viewDidAppear() {
    layoutContent();
    refreshLockIcon();
    butSearch()->hide();
    // Each opening starts at the newest entry with no row highlighted, even when the popup was
    // kept from an earlier opening.
    if (m_tableView) {
        if (ClipboardCell* cell = m_tableView->viewAtRow(virtualRow); cell != nullptr && cell->mouseInside) {
            cell->mouseExited();
        }
        m_tableView->scrollRowToVisible(0);
    }
    virtualRow = 0;
    setFocus(Qt::ActiveWindowFocusReason);
}

void ClipboardsViewController::buildTable() {
    if (m_tableView) {
        layoutContent();
        return;
    }
    auto* table = new ClipboardsTableView(visualEffectView());
    table->setRowHeight(int(cellHeight));
    table->setDataSource(this);
    table->registerCell([](QWidget* parent) { return new ClipboardCell(parent); });
    m_tableView = table;
    layoutContent();
    table->show();
    noItemsTextField()->raise();
}

void ClipboardsViewController::tearDownList() {
    if (m_tableView) {
        // Later: the list may be in the middle of delivering a click.
        m_tableView->setDataSource(nullptr);
        m_tableView->unregisterCell();
        m_tableView->hide();
        m_tableView->deleteLater();
        m_tableView = nullptr;
    }
    if (m_passwordGeneratorCell) {
        m_passwordGeneratorCell->hide();
        m_passwordGeneratorCell->deleteLater();
        m_passwordGeneratorCell = nullptr;
    }
    if (m_unlockView) {
        m_unlockView->hide();
        m_unlockView->deleteLater();
        m_unlockView = nullptr;
    }
}

void ClipboardsViewController::reloadTable() {
    if (!m_tableView) {
        return;
    }
    m_tableView->reloadData();
    noItemsTextField()->setVisible(m_tableView->numberOfRows() == 0);
}

void ClipboardsViewController::handleKindSegmentedControl() {
    tearDownList();
    const int segment = kindSegmentedControl()->selectedSegment();
    const CClipboardItemKind kind = clipboardItemKindFromRaw(segment).value_or(CClipboardItemKind::recent);
    const QPointer<ClipboardsViewController> self(this);

    if (segment == ProtectedSegment && isProtected()) {
        auto* pad = new UnlockView(visualEffectView());
        pad->didUnlock = [self] {
            if (self) {
                setProtected(false);
                self->refreshLockIcon();
                self->handleKindSegmentedControl();
            }
        };
        pad->didResetPin = [self] {
            if (self) {
                setProtected(true);
                self->refreshLockIcon();
                self->handleKindSegmentedControl();
            }
        };
        m_unlockView = pad;
        layoutContent();
        pad->show();
        noItemsTextField()->hide();
        updateSyncButton();
        return;
    }

    buildTable();
    presenter()->setKind(kind);
    presenter()->appDefaults().setValue(segment, AppStatus::lastSelectedCategory);
    presenter()->fetch();
    reloadTable();
    updateSyncButton();

    if (presenter()->kind() == CClipboardItemKind::protected_) {
        auto* strip = new PasswordGeneratorCell(visualEffectView());
        strip->didClickSave = [self](const QString& password) {
            if (self) {
                self->presenter()->savePassword(password);
            }
        };
        strip->didClickLock = [self] {
            if (self) {
                setProtected(true);
                self->refreshLockIcon();
                self->handleKindSegmentedControl();
            }
        };
        m_passwordGeneratorCell = strip;
        layoutContent();
        strip->show();
    }
}

void ClipboardsViewController::updateSyncButton() {
    // Only synchronised categories offer the sync button, and only while the busy indicator
    // does not stand in its place.
    const bool synchronised = presenter()->kind() != CClipboardItemKind::recent;
    const bool cloudOn = presenter()->settings().getBool(UserPreferences::icloud);
    butSync()->setVisible(cloudOn && synchronised && !progressIndicator()->isAnimating());
}

void ClipboardsViewController::handleSearch() {
    if (searchTextField()->isHidden()) {
        showSearch();
    } else {
        hideSearch();
    }
}

void ClipboardsViewController::handleHideSearch() {
    hideSearch();
    handleKindSegmentedControl();
}

void ClipboardsViewController::handleSettings() {
    if (shell() != nullptr) {
        shell()->showSettings();
    }
}

void ClipboardsViewController::handleSync() {
    if (shell() != nullptr) {
        shell()->syncWithCloud();
    }
}

void ClipboardsViewController::handleSearchTextEdited(const QString& text) {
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
    if (isActiveWindow()) {
        searchTextField()->setFocus(Qt::OtherFocusReason);
    }
}

void ClipboardsViewController::hideSearch() {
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
        if (m_tableView->numberOfRows() == 0 && !m_unlockView) {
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

void ClipboardsViewController::updateVisibleRows() {
    if (!m_tableView) {
        return;
    }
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
    if (cell == nullptr || !presenter()->clipboardAt(row)) {
        return;
    }
    configureCell(cell, row);
}

void ClipboardsViewController::startProgress() {
    progressIndicator()->startAnimation();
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
    ClipboardCell* cell = tableView->makeView();
    if (cell == nullptr) {
        return nullptr;
    }
    configureCell(cell, row);

    const QPointer<ClipboardsViewController> self(this);
    cell->didClick = [self](ClipboardCell* clicked) {
        if (!self) {
            return;
        }
        self->presenter()->pasteClipboard(clicked->rowIndex);
        if (shell() != nullptr) {
            shell()->hideClipboards();
        }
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
    CellPresenter cellPresenter;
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
        cell->mouseDown();
    }
}

void ClipboardsViewController::moveHighlight(int from, int to) {
    if (from < 0 || to < 0 || !m_tableView) {
        return;
    }
    m_tableView->scrollRowToVisible(to);
    if (ClipboardCell* old = m_tableView->viewAtRow(from)) {
        old->mouseExited();
    }
    if (ClipboardCell* now = m_tableView->viewAtRow(to)) {
        now->mouseEntered();
    }
}

void ClipboardsViewController::handleKey(const Key& key) {
    CategorySegmentedControl* control = kindSegmentedControl();
    switch (key.type()) {
    case Key::Type::number: {
        if (isLockedProtectedCategory()) {
            if (m_unlockView) {
                m_unlockView->handleInput(key.nr() == 10 ? QStringLiteral("0") : QString::number(key.nr()));
            }
            return;
        }
        clickRow(int(key.nr()) - 1);
        return;
    }
    case Key::Type::letter: {
        showSearch();
        const QString text = searchTextField()->text() + key.letterText();
        searchTextField()->setText(text);
        searchFor(text);
        return;
    }
    case Key::Type::left:
    case Key::Type::right: {
        const int count = control->segmentCount();
        int segment = control->selectedSegment() + (key.type() == Key::Type::left ? -1 : 1);
        if (segment < 0) {
            segment = count - 1;
        } else if (segment >= count) {
            segment = 0;
        }
        control->setSelectedSegment(segment);
        handleKindSegmentedControl();
        virtualRow = 0;
        return;
    }
    case Key::Type::up:
    case Key::Type::down: {
        const int count = m_presenter ? m_presenter->numberOfClipboards() : 0;
        if (count == 0) {
            return;
        }
        const int old = virtualRow;
        if (key.type() == Key::Type::up) {
            virtualRow = std::max(0, virtualRow - 1);
        } else if (virtualRow + 1 < count) {
            virtualRow = virtualRow + 1;
        }
        moveHighlight(old, virtualRow);
        return;
    }
    case Key::Type::enter:
        if (isLockedProtectedCategory()) {
            if (m_unlockView) {
                m_unlockView->handleInput(QStringLiteral("unlock"));
            }
            return;
        }
        clickRow(virtualRow);
        return;
    case Key::Type::escape:
        if (shell() != nullptr) {
            shell()->hideClipboards();
        }
        return;
    case Key::Type::delete_: {
        QString text = searchTextField()->text();
        if (text.isEmpty()) {
            return;
        }
        text.chop(1);
        searchTextField()->setText(text);
        if (text.isEmpty()) {
            handleHideSearch();
        } else {
            searchFor(text);
        }
        return;
    }
    }
}

void ClipboardsViewController::keyPressEvent(QKeyEvent* event) {
    // The popup's own keys: while the navigation keys are taken globally these never arrive
    // here; otherwise (no hotkey service, or a refused grab) they work the same way. Typing
    // searches, Backspace edits the search, Escape closes.
    const bool navigation = presenter()->settings().getBool(UserPreferences::enableKeyboardNavigation);
    const bool digits = navigation && AccessibilityTrust::isTrusted();
    switch (event->key()) {
    case Qt::Key_Escape:
        handleKey(Key::escape());
        return;
    case Qt::Key_Backspace:
        handleKey(Key::delete_());
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (navigation) {
            switch (event->key()) {
            case Qt::Key_Left:
                handleKey(Key::left());
                break;
            case Qt::Key_Right:
                handleKey(Key::right());
                break;
            case Qt::Key_Up:
                handleKey(Key::up());
                break;
            case Qt::Key_Down:
                handleKey(Key::down());
                break;
            default:
                handleKey(Key::enter());
                break;
            }
            return;
        }
        break;
    default:
        break;
    }
    const QString text = event->text();
    const bool plainKey =
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    if (plainKey && text.size() == 1 && text.at(0).isDigit() && digits) {
        const int digit = text.at(0).digitValue();
        handleKey(Key::number(digit == 0 ? 10 : digit));
        return;
    }
    if (plainKey && !text.isEmpty() && text.at(0).isPrint()) {
        handleKey(Key::letter(text));
        return;
    }
    QWidget::keyPressEvent(event);
}
