#pragma once

#include <QSqlDatabase>
#include <QString>

// Writes `count` entries straight into an open store (one transaction, the store's own
// triggers keep the search index): texts of English words, numbers, links and hex
// identifiers, most of them 100 characters long; 70 % recent, 20 % links, 5 % snippets, 4.9 %
// mobile and 0.1 % protected entries; one entry a minute, the newest at `newestMs`.
class HistoryGenerator final {
public:
    explicit HistoryGenerator(quint32 seed = 7) : m_state(seed) {}

    // `fixedLength` > 0: every text has that many characters.
    bool fill(QSqlDatabase database, int count, qint64 newestMs, int fixedLength = 0,
              bool withTextKeyColumn = false);
    QString text(int length);

private:
    quint32 next();
    QString token();

    quint32 m_state;
};
