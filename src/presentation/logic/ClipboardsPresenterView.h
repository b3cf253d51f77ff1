#pragma once

#include <set>

// Row indexes of one section of the history list.
using RowIndexes = std::set<int>;

// What the history presenter asks of the list it drives. Every call comes on the main thread;
// rows are indexes into the presenter's current results.
class ClipboardsPresenterView {
public:
    virtual ~ClipboardsPresenterView() = default;

    // A batch of row changes; the list shows the new row set at endUpdates.
    virtual void beginUpdates() = 0;
    virtual void endUpdates() = 0;
    // Removes the rows (sliding the rows below up).
    virtual void removeRows(const RowIndexes& rows) = 0;
    // Inserts the rows (sliding the rows below down); a list that does not have enough rows for
    // the highest index reloads itself instead.
    virtual void insertRows(const RowIndexes& rows) = 0;
    // Rows read later (a long history is read in slices after the first rows are shown) were
    // added after the last `count` rows; nothing else changed.
    virtual void appendRows(int count) = 0;
    // Fills every row view that exists again from the entry now at its row.
    virtual void updateVisibleRows() = 0;
    // Busy indicator of cloud calls; the sync button hides while it runs.
    virtual void startProgress() = 0;
    virtual void stopProgress() = 0;
};
