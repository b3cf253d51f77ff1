/*
 * Unit tests for the store's model-level pieces, run without any database file:
 * clipboardItemKindFromRaw and clipboardItemKindName, the Clipboards object model, and
 * CKRecordIDTransformer's encoding. They also cover the Utils text helpers, which count and cut
 * user-perceived characters and compare or fold text. The Predicate tests check both formatting
 * and SQL compilation, which binds every value as a parameter.
 */
#include "store/CClipboardItemKind.h"
#include "store/CKRecordID.h"
#include "store/ObjectModel.h"
#include "store/Predicate.h"
#include "store/Utils.h"

#include <gtest/gtest.h>

TEST(ClipboardItemKind, ConvertsOnlyZeroToFour) {
    const std::pair<qint64, std::optional<CClipboardItemKind>> cases[] = {{0, CClipboardItemKind::recent},
                                                                          {1, CClipboardItemKind::url},
                                                                          {2, CClipboardItemKind::snippet},
                                                                          {3, CClipboardItemKind::mobile},
                                                                          {4, CClipboardItemKind::protected_},
                                                                          {5, std::nullopt},
                                                                          {-1, std::nullopt},
                                                                          {qint64(1) << 40, std::nullopt}};
    for (const auto& [raw, kind] : cases) {
        EXPECT_EQ(clipboardItemKindFromRaw(raw), kind) << raw;
    }
    // The name drops the trailing underscore that the enumerator needs in C++.
    EXPECT_EQ(clipboardItemKindName(CClipboardItemKind::protected_), QStringLiteral("protected"));
}

TEST(ObjectModel, ClipboardsModelHasAttributesInDeclarationOrder) {
    const ObjectModel& model = ObjectModel::clipboards();
    EXPECT_EQ(model.name(), QStringLiteral("Clipboards"));
    ASSERT_EQ(model.entities().size(), 2);
    QStringList names;
    for (const AttributeDescription& attribute : model.entity(QStringLiteral("CClipboardItem"))->attributes) {
        names.append(attribute.name);
    }
    // This order must match the column list the store schema test checks.
    EXPECT_EQ(names.join(QLatin1Char(',')),
              QStringLiteral("id,data,date,notes,rtfValue,stringValue,kind,"
                             "hasLargeData,markedForDeletion,isUploaded,recordID,"
                             "recordName"));
    EXPECT_EQ(
        model.entity(QStringLiteral("CClipboardItem"))->attribute(QStringLiteral("isUploaded"))->defaultValue,
        QVariant(false));
}

TEST(CKRecordIDTransformer, RoundTripsAndRejectsEverythingElse) {
    const CKRecordID id{QStringLiteral("VLCloudKit"), QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301")};
    const QByteArray bytes = CKRecordIDTransformer::transformedValue(id);
    EXPECT_EQ(CKRecordIDTransformer::reverseTransformedValue(bytes), id);
    // Round-trips a non-ASCII zone name with an empty record name.
    const CKRecordID unicode{QStringLiteral("zöne"), QString()};
    EXPECT_EQ(
        CKRecordIDTransformer::reverseTransformedValue(CKRecordIDTransformer::transformedValue(unicode)),
        unicode);

    QByteArray wrongVersion = bytes;
    // Changing the byte at index 4 must be enough to make decoding fail.
    wrongVersion[4] = 2;
    // Rejected inputs: empty data, an unrelated prefix, the valid bytes cut short by one byte or
    // followed by an extra byte, the altered byte, and a short nine-byte buffer.
    const QByteArray garbage[] = {QByteArray(),
                                  QByteArray("bplist00"),
                                  bytes.left(bytes.size() - 1),
                                  bytes + QByteArray("x"),
                                  wrongVersion,
                                  QByteArray("ZCKR\x01\xff\xff\xff\xff", 9)};
    for (const QByteArray& candidate : garbage) {
        EXPECT_FALSE(CKRecordIDTransformer::reverseTransformedValue(candidate).has_value())
            << candidate.toHex().data();
    }
}

TEST(Utils, CountsUserPerceivedCharacters) {
    const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7"); // one flag, four UTF-16 units
    const QString accent = QStringLiteral("e\u0301");            // e + combining acute
    EXPECT_EQ(Utils::characterCount(QString()), 0);
    // Counts are in user-perceived characters: three flags are 12 UTF-16 units but count as 3.
    EXPECT_EQ(Utils::characterCount(flag.repeated(3)), 3);
    EXPECT_EQ(Utils::characterCount(accent + QStringLiteral("x")), 2);
    // CR followed by LF counts as one character.
    EXPECT_EQ(Utils::characterCount(QStringLiteral("\r\n")), 1);
    // The second argument caps the count: ten flags with a limit of 4 give 4.
    EXPECT_EQ(Utils::characterCount(flag.repeated(10), 4), 4);
    EXPECT_EQ(Utils::leftCharacters(flag.repeated(5), 2), flag.repeated(2));
    // Cutting keeps each e together with its combining accent: two characters are four UTF-16
    // units.
    EXPECT_EQ(Utils::leftCharacters(accent.repeated(3), 2), accent.repeated(2));
    // Asking for more characters than exist returns the whole text.
    EXPECT_EQ(Utils::leftCharacters(QStringLiteral("ab"), 5), QStringLiteral("ab"));
}

TEST(Utils, ComparesCanonicallyAndFoldsCaseAndAccents) {
    // Precomposed and decomposed forms of the same text are equal, but text without the accent is
    // not.
    EXPECT_TRUE(Utils::canonicallyEqual(QStringLiteral("caf\u00e9"), QStringLiteral("cafe\u0301")));
    EXPECT_FALSE(Utils::canonicallyEqual(QStringLiteral("cafe"), QStringLiteral("caf\u00e9")));
    EXPECT_EQ(Utils::foldCaseAndDiacritics(QStringLiteral("Cr\u00e8me BR\u00dbL\u00c9E")),
              QStringLiteral("creme brulee"));
    EXPECT_EQ(Utils::foldCaseAndDiacritics(QStringLiteral("ABC")), QStringLiteral("abc"));
}

TEST(Predicate, FormatsLikeTheQueriesThatUseIt) {
    const Predicate recent = Predicate::andAll(
        {Predicate::compare(QStringLiteral("markedForDeletion"), Predicate::Op::Equal, false),
         Predicate::orAny({Predicate::compare(QStringLiteral("kind"), Predicate::Op::Equal, 0),
                           Predicate::compare(QStringLiteral("kind"), Predicate::Op::Equal, 1)})});
    // A nested OR is put in parentheses and booleans are written as false.
    EXPECT_EQ(recent.format(), QStringLiteral("markedForDeletion == false AND (kind == 0 OR kind == 1)"));
}

TEST(Predicate, CompilesValuesAsBoundParametersOnly) {
    const EntityDescription& entity = *ObjectModel::clipboards().entity(QStringLiteral("CClipboardItem"));
    const QString hostile = QStringLiteral("x'); DROP TABLE CClipboardItem; --");
    QString sql;
    QVariantList bindings;
    ASSERT_TRUE(
        Predicate::andAll({Predicate::compare(QStringLiteral("recordName"), Predicate::Op::Equal, hostile),
                           Predicate::compare(QStringLiteral("notes"),
                                              Predicate::Op::ContainsCaseDiacriticInsensitive, hostile)})
            .toSql(entity, sql, bindings, nullptr));
    // The hostile text must reach the SQL only as bound values, one for each comparison.
    EXPECT_FALSE(sql.contains(QStringLiteral("DROP")));
    EXPECT_EQ(bindings.size(), 2);

    QString error;
    sql.clear();
    // An invalid key name makes toSql return false and set an error message instead of building
    // SQL.
    EXPECT_FALSE(Predicate::compare(QStringLiteral("kind; DROP"), Predicate::Op::Equal, 1)
                     .toSql(entity, sql, bindings, &error));
    EXPECT_FALSE(error.isEmpty());
}
