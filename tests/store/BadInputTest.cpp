/*
 * Checks how the persistent store copes with bad input: a store file of junk bytes, a store marked
 * with a newer schema version, texts with NUL and unpaired surrogates, and a text of about 50
 * million characters. The tests use the StoreFixture helpers: copy captures a clipboard item and
 * openRepository reopens the store. Each result is checked after a reload from disk.
 */
#include "StoreFixture.h"

#include "store/PersistentStore.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

namespace {
QString storeFolder(const TestEnvironment& env) {
    return env.dataHome() + QStringLiteral("/io.github.zeraz");
}
} // namespace

using BadInputTest = StoreFixture;

TEST_F(BadInputTest, ACorruptStoreIsMovedAsideAndAFreshOneCreated) {
    // The repository is released first, so the junk file is in place before the store opens it.
    m_repository.reset();
    QDir().mkpath(storeFolder(m_env));
    QFile file(storeFolder(m_env) + QStringLiteral("/Clipboards.sqlite"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 8192 copies of one byte, a file that cannot be opened as a store.
    file.write(QByteArray(8192, '\x5a'));
    file.close();

    openRepository();
    const CClipboardItemPtr item = copy(QStringLiteral("still captured"));
    ASSERT_TRUE(item);
    // The copy was saved to the fresh store, so nothing is pending. The log shows the open failure
    // but no unresolved error.
    EXPECT_FALSE(repo().cacheContext()->hasChanges());
    EXPECT_TRUE(m_env.loggedStartingWith(QStringLiteral("Store file could not be opened")));
    EXPECT_FALSE(m_env.loggedStartingWith(QStringLiteral("Unresolved error ")));
    // The broken file is kept under its name plus a timestamp suffix, with its bytes unchanged.
    const QStringList broken =
        QDir(storeFolder(m_env)).entryList({QStringLiteral("Clipboards.sqlite.broken-20240131-170500*")});
    ASSERT_EQ(broken.size(), 1);
    QFile moved(storeFolder(m_env) + QLatin1Char('/') + broken.first());
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), QByteArray(8192, '\x5a')); // kept as it was
    openRepository();
    EXPECT_TRUE(repo().findClipboard(QStringLiteral("still captured")));
}

TEST_F(BadInputTest, AStoreFromANewerVersionIsLeftAlone) {
    repo().viewContext();
    // Raising user_version to 99 makes the reopened store fail with an unresolved error, and its
    // file is not moved aside.
    QSqlQuery(repo().persistentContainer()->database()).exec(QStringLiteral("PRAGMA user_version = 99"));
    openRepository();
    EXPECT_TRUE(repo().fetchClipboards(CClipboardItemKind::recent).isEmpty());
    EXPECT_TRUE(m_env.loggedStartingWith(QStringLiteral("Unresolved error ")));
    EXPECT_TRUE(QDir(storeFolder(m_env)).entryList({QStringLiteral("*.broken-*")}).isEmpty());
    // Saves fail without a crash and stay pending.
    copy(QStringLiteral("x"));
    EXPECT_TRUE(repo().cacheContext()->hasChanges());
}

TEST_F(BadInputTest, TextsWithNulAndLoneSurrogatesRoundTrip) {
    // Embedded NUL characters and unpaired high and low surrogates, built with explicit lengths so
    // the NULs are kept.
    const QString texts[] = {QString::fromUtf16(u"a\0b\0", 4), QString(QChar(0xD800)) + QStringLiteral("x"),
                             QStringLiteral("y") + QChar(0xDC00), QString(QChar(0xDFFF)) + QChar(0xD800),
                             QString::fromUtf16(u"\0", 1)};
    for (const QString& text : texts) {
        copy(text);
    }
    openRepository();
    for (const QString& text : texts) {
        const CClipboardItemPtr found = repo().findClipboard(text);
        ASSERT_TRUE(found) << text.size();
        EXPECT_EQ(found->stringValue(), text);
    }
    // Five distinct texts give five recent items after the reload.
    EXPECT_EQ(repo().fetchClipboards(CClipboardItemKind::recent).size(), 5);
}

TEST_F(BadInputTest, A50MegabyteTextIsTakenInWhole) {
    // About 50 million characters, ending in an accented letter and a character outside the Basic
    // Multilingual Plane, so a truncated end would show.
    QString text = QStringLiteral("line of text ").repeated(50 * 1024 * 1024 / 13);
    text += QStringLiteral("\u00e9\U0001F600");
    const CClipboardItemPtr item = copy(text, CClipboardItemKind::recent, QStringLiteral("{\\rtf1 x}"));
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->hasLargeData());
    // The text goes to large data, and the item keeps only a 201-character string value.
    EXPECT_EQ(item->stringValue()->size(), 201);
    const QString id = *item->id();
    openRepository();
    const auto largeData = repo().findLargeData(id);
    ASSERT_TRUE(largeData);
    // After a reload, the large data found by the item's id matches the whole text. EXPECT_TRUE on
    // == avoids printing the full text on failure.
    EXPECT_TRUE(largeData->stringValue() == text);
}
