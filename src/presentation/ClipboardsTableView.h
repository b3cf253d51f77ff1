#pragma once

#include "presentation/logic/ClipboardsPresenterView.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>

#include <functional>
#include <map>

class ClipboardCell;
class ClipboardsTableView;
class QVariantAnimation;

// Where the history list gets its rows from.
class ClipboardsTableDataSource {
public:
    virtual ~ClipboardsTableDataSource() = default;
    virtual int numberOfRowsInTableView(ClipboardsTableView* tableView) = 0;
    // The filled row view for `row` (taken from tableView->makeView()), or null for no view.
    virtual ClipboardCell* tableViewViewForRow(ClipboardsTableView* tableView, int row) = 0;
};

// The history list: rows of one fixed height of which only the visible ones exist as widgets.
// Row views are reused as the list scrolls, so a list of 100,000 entries costs no more than
// one screenful. Like a table view it keeps its own row count between reloads and changes it
// only through insertRows / removeRows, batched between beginUpdates and endUpdates; rows
// that move slide to their new places.
class ClipboardsTableView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    using CellFactory = std::function<ClipboardCell*(QWidget* parent)>;

    explicit ClipboardsTableView(QWidget* parent = nullptr);
    ~ClipboardsTableView() override;

    void setDataSource(ClipboardsTableDataSource* dataSource) { m_dataSource = dataSource; }
    ClipboardsTableDataSource* dataSource() const { return m_dataSource; }
    void setRowHeight(int height);
    int rowHeight() const { return m_rowHeight; }

    // Registers how row views are made (the row identifier "ClipboardCell").
    void registerCell(CellFactory factory) { m_factory = std::move(factory); }
    void unregisterCell() { m_factory = nullptr; }
    // A row view that no row uses (reused, or new); null when no row view is registered.
    ClipboardCell* makeView();

    int numberOfRows() const { return m_rowCount; }
    // The row view of `row` if it exists (the row is on screen); never creates one.
    ClipboardCell* viewAtRow(int row) const;
    // Every row view that shows a row, by row.
    const std::map<int, ClipboardCell*>& visibleViews() const { return m_visible; }

    void reloadData();
    void beginUpdates();
    void endUpdates();
    void insertRows(const RowIndexes& rows);
    // Rows added below the last one, without animation (the list grows while it is read).
    void appendRows(int count);
    void removeRows(const RowIndexes& rows);
    void scrollRowToVisible(int row);

    // Rows slide into new places after insertions and removals (off in some tests).
    void setAnimationsEnabled(bool enabled) { m_animationsEnabled = enabled; }

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void updateScrollRange();
    void layoutRows(bool animated);
    void positionRows();
    void recycle(ClipboardCell* cell);
    int rowTop(int row) const;

    ClipboardsTableDataSource* m_dataSource = nullptr;
    CellFactory m_factory;
    int m_rowHeight = 80;
    int m_rowCount = 0;
    int m_updateDepth = 0;
    bool m_changedInBatch = false;
    std::map<int, ClipboardCell*> m_visible;
    QList<ClipboardCell*> m_pool;

    // Sliding rows: each moved view starts at its old place and eases to its row.
    bool m_animationsEnabled = true;
    QVariantAnimation* m_animation = nullptr;
    QHash<ClipboardCell*, int> m_slideFrom;
    qreal m_slideProgress = 1.0;
};
