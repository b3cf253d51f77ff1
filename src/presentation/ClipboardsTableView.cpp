/*
 * A virtualised vertical list: it keeps a row count and a scroll range, and it holds a widget only
 * for rows that intersect the viewport. It stores those in m_visible, keyed by row. Rows that
 * leave the screen are hidden and pushed onto m_pool, and makeView hands them back to the data
 * source for reuse. insertRows and removeRows renumber the kept views and then call layoutRows,
 * unless beginUpdates is open, in which case endUpdates runs it. When animated, layoutRows records
 * each kept view's old y in m_slideFrom, and the QVariantAnimation drives positionRows from the
 * old place to the new one.
 */
#include "presentation/ClipboardsTableView.h"

#include "presentation/ClipboardCell.h"

#include <QEasingCurve>
#include <QEvent>
#include <QScrollBar>
#include <QVariantAnimation>

namespace {

// Length of one slide, in milliseconds.
constexpr int SlideDurationMs = 160;

const QString ScrollBarStyle = QStringLiteral(
    "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 1px 2px 0; }"
    "QScrollBar::handle:vertical { background: rgba(0, 0, 0, 0.22); border-radius: 3px; min-height: 32px; }"
    "QScrollBar::handle:vertical:hover { background: rgba(0, 0, 0, 0.38); }"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }");

} // namespace

ClipboardsTableView::ClipboardsTableView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setStyleSheet(ScrollBarStyle);
    // One arrow or wheel step scrolls half a row, e.g. 40 px for the default height of 80.
    verticalScrollBar()->setSingleStep(m_rowHeight / 2);
    setFocusPolicy(Qt::NoFocus);
    // Clear background: the popup's own background shows through.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QAbstractScrollArea { background: transparent; }"));

    // The animation only produces a progress value from 0 to 1; positionRows applies it to every
    // sliding view on each tick.
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(SlideDurationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_slideProgress = value.toReal();
        positionRows();
    });
    // When the slide finishes, every view snaps to its exact row top and the slide list is
    // emptied.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_slideFrom.clear();
        m_slideProgress = 1.0;
        positionRows();
    });
}

ClipboardsTableView::~ClipboardsTableView() = default;

void ClipboardsTableView::setRowHeight(int height) {
    // A height of at least 1 keeps the divisions by m_rowHeight in layoutRows defined.
    m_rowHeight = std::max(1, height);
    verticalScrollBar()->setSingleStep(m_rowHeight / 2);
    updateScrollRange();
    layoutRows(false);
}

ClipboardCell* ClipboardsTableView::makeView() {
    if (!m_factory) {
        return nullptr;
    }
    // Pooled views are reused before new ones are made, so widgets are only created when more rows
    // are on screen than ever before.
    ClipboardCell* cell = nullptr;
    if (!m_pool.isEmpty()) {
        cell = m_pool.takeLast();
        // The pointer is no longer on a view that scrolled away under it.
        if (cell->mouseInside && !cell->underMouse()) {
            cell->mouseExited();
        }
    } else {
        // New views become children of the viewport, so Qt deletes them with it; recycling never
        // deletes a view.
        cell = m_factory(viewport());
        cell->setParent(viewport());
    }
    return cell;
}

ClipboardCell* ClipboardsTableView::viewAtRow(int row) const {
    const auto it = m_visible.find(row);
    return it == m_visible.end() ? nullptr : it->second;
}

// A recycled view is hidden and dropped from any slide, so positionRows no longer moves it.
void ClipboardsTableView::recycle(ClipboardCell* cell) {
    cell->hide();
    m_slideFrom.remove(cell);
    m_pool.append(cell);
}

void ClipboardsTableView::reloadData() {
    // A negative count from the data source is treated as 0; without a data source the list is
    // empty.
    m_rowCount = m_dataSource != nullptr ? std::max(0, m_dataSource->numberOfRowsInTableView(this)) : 0;
    // Every view is returned to the pool, so layoutRows asks the data source for fresh views of
    // all visible rows.
    for (const auto& [row, cell] : m_visible) {
        recycle(cell);
    }
    m_visible.clear();
    m_slideFrom.clear();
    updateScrollRange();
    layoutRows(false);
}

void ClipboardsTableView::beginUpdates() {
    ++m_updateDepth;
}

// Extra calls past the outermost batch are ignored rather than driving the depth negative; layout
// runs once, when the outermost batch closes and something changed.
void ClipboardsTableView::endUpdates() {
    if (m_updateDepth > 0) {
        --m_updateDepth;
    }
    if (m_updateDepth == 0 && m_changedInBatch) {
        m_changedInBatch = false;
        updateScrollRange();
        layoutRows(m_animationsEnabled);
    }
}

// Each insertion shifts kept views at or below the index down by one. E.g. with views {3:A, 4:B},
// inserting at 4 gives {3:A, 5:B}. An index may equal the row count, which appends; indexes
// outside that range are skipped.
void ClipboardsTableView::insertRows(const RowIndexes& rows) {
    for (const int index : rows) { // ascending: each index is a row of the list after the insertion
        if (index < 0 || index > m_rowCount) {
            continue;
        }
        std::map<int, ClipboardCell*> shifted;
        for (const auto& [row, cell] : m_visible) {
            shifted.emplace(row >= index ? row + 1 : row, cell);
        }
        m_visible.swap(shifted);
        ++m_rowCount;
    }
    m_changedInBatch = true;
    if (m_updateDepth == 0) {
        m_changedInBatch = false;
        updateScrollRange();
        layoutRows(m_animationsEnabled);
    }
}

// Only the count and the scroll range change. The kept views keep their rows, so nothing slides.
void ClipboardsTableView::appendRows(int count) {
    m_rowCount += std::max(0, count);
    updateScrollRange();
    if (m_updateDepth == 0) {
        layoutRows(false);
    }
}

// The view at a removed row goes back to the pool and views below move up by one. For rows {2, 5},
// row 5 is removed first, so index 2 still names the same row.
void ClipboardsTableView::removeRows(const RowIndexes& rows) {
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) { // descending keeps lower indexes valid
        const int index = *it;
        if (index < 0 || index >= m_rowCount) {
            continue;
        }
        std::map<int, ClipboardCell*> shifted;
        for (const auto& [row, cell] : m_visible) {
            if (row == index) {
                recycle(cell);
            } else {
                shifted.emplace(row > index ? row - 1 : row, cell);
            }
        }
        m_visible.swap(shifted);
        --m_rowCount;
    }
    m_changedInBatch = true;
    if (m_updateDepth == 0) {
        m_changedInBatch = false;
        updateScrollRange();
        layoutRows(m_animationsEnabled);
    }
}

// Scrolls the least distance that shows the whole row. E.g. row 5 at height 80 spans 400–480; with
// scroll 0 and a 300 px viewport the value becomes 180.
void ClipboardsTableView::scrollRowToVisible(int row) {
    if (row < 0 || row >= m_rowCount) {
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    const int top = row * m_rowHeight;
    const int bottom = top + m_rowHeight;
    if (top < bar->value()) {
        bar->setValue(top);
    } else if (bottom > bar->value() + viewport()->height()) {
        bar->setValue(bottom - viewport()->height());
    }
    layoutRows(false);
}

// The deltas are ignored: rows are placed from the scroll bar value alone.
void ClipboardsTableView::scrollContentsBy(int, int) {
    m_slideFrom.clear(); // scrolling ends any slide
    layoutRows(false);
}

void ClipboardsTableView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    layoutRows(false);
}

bool ClipboardsTableView::viewportEvent(QEvent* event) {
    const bool handled = QAbstractScrollArea::viewportEvent(event);
    if (event->type() == QEvent::Resize) {
        // The viewport gets its size after the scroll area: lay the rows out for that size.
        updateScrollRange();
        layoutRows(false);
    }
    return handled;
}

// The scroll maximum is content height minus viewport height, clamped at 0. E.g. 10 rows of 80 in
// a 300 px viewport give a range of 0–500. The 64-bit product avoids overflow for huge row counts.
void ClipboardsTableView::updateScrollRange() {
    QScrollBar* bar = verticalScrollBar();
    const qint64 contentHeight = qint64(m_rowCount) * m_rowHeight;
    bar->setPageStep(viewport()->height());
    bar->setRange(0, int(std::max<qint64>(0, contentHeight - viewport()->height())));
}

// Row top in viewport coordinates, which is negative for rows above the scroll position.
int ClipboardsTableView::rowTop(int row) const {
    return row * m_rowHeight - verticalScrollBar()->value();
}

void ClipboardsTableView::layoutRows(bool animated) {
    if (m_updateDepth > 0) {
        return; // the batch lays the rows out once, at its end
    }
    const int scroll = verticalScrollBar()->value();
    // E.g. scroll 200, height 80, viewport 400: first = 2 and last = (200+399)/80 = 7. With no
    // rows, last becomes −1 and no row is filled.
    const int first = m_rowCount > 0 ? scroll / m_rowHeight : 0;
    const int last = std::min(m_rowCount - 1, (scroll + std::max(0, viewport()->height() - 1)) / m_rowHeight);

    // Where each kept view is now, so that it can slide from there.
    QHash<ClipboardCell*, int> current;
    // Only views already shown can slide; views that are new or still hidden are simply placed.
    if (animated) {
        for (const auto& [row, cell] : m_visible) {
            if (cell->isVisible()) {
                current.insert(cell, cell->y());
            }
        }
    }

    for (auto it = m_visible.begin(); it != m_visible.end();) {
        if (it->first < first || it->first > last) {
            recycle(it->second);
            it = m_visible.erase(it);
        } else {
            ++it;
        }
    }
    // Only rows without a view are asked for one; a null answer leaves that row empty.
    for (int row = first; row <= last && m_dataSource != nullptr; ++row) {
        if (m_visible.count(row) != 0) {
            continue;
        }
        ClipboardCell* cell = m_dataSource->tableViewViewForRow(this, row);
        if (cell != nullptr) {
            m_visible.emplace(row, cell);
        }
    }

    m_slideFrom.clear();
    if (animated) {
        for (const auto& [row, cell] : m_visible) {
            const auto was = current.constFind(cell);
            // A view slides only when its old y differs from its new row top.
            if (was != current.constEnd() && *was != rowTop(row)) {
                m_slideFrom.insert(cell, *was);
            }
        }
    }
    if (!m_slideFrom.isEmpty()) {
        m_slideProgress = 0.0;
        // A running slide restarts from progress 0, so views start from where they stand now.
        m_animation->stop();
        m_animation->start();
    } else {
        m_animation->stop();
        m_slideProgress = 1.0;
    }
    positionRows();
}

void ClipboardsTableView::positionRows() {
    const int width = viewport()->width();
    for (const auto& [row, cell] : m_visible) {
        int y = rowTop(row);
        const auto from = m_slideFrom.constFind(cell);
        if (from != m_slideFrom.constEnd()) {
            // Linear blend by the eased progress. E.g. from 160 to 240 at progress 0.5 gives y =
            // 200.
            y = int(*from + (y - *from) * m_slideProgress);
        }
        cell->setGeometry(0, y, width, m_rowHeight);
        if (!cell->isVisible()) {
            cell->show();
        }
    }
}
