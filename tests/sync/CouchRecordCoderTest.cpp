/*
 * Checks how CouchRecordCoder maps cloud records to CouchDB JSON documents and back, and how a
 * server change token is archived. roundTrip encodes a record, writes it as compact JSON text,
 * parses it and decodes it, so every check passes through real JSON. The tests cover exact round
 * trips of each value type and values a record refuses to store. They also cover documents that
 * decode rejects with an error message, and members that decode skips.
 */
#include "sync/couch/CouchRecordCoder.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Returns an empty record if decoding fails, so the field checks that follow fail instead of
// crashing; the error text is printed with the failed expectation.
CloudRecord roundTrip(const CloudRecord& record) {
    const QByteArray json = QJsonDocument(CouchRecordCoder::encode(record)).toJson(QJsonDocument::Compact);
    QString error;
    auto decoded = CouchRecordCoder::decode(QJsonDocument::fromJson(json).object(),
                                            QStringLiteral("VLCloudKit"), &error);
    EXPECT_TRUE(decoded.has_value()) << error.toStdString();
    return decoded.value_or(CloudRecord());
}

} // namespace

TEST(CouchRecordCoder, EveryFieldTypeComesBackExactly) {
    CloudRecord record(QStringLiteral("CClipboardItem"),
                       CloudRecordID{QStringLiteral("A-1"), QStringLiteral("VLCloudKit")});
    record.setRecordChangeTag(QStringLiteral("3-abc"));
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    // The bytes hold a zero byte and text shaped like a tagged date, and the string below holds
    // text shaped like a tagged byte field, so neither may be mistaken for an encoded value.
    const QByteArray bytes("\x00\xff{\"$date\":1}\n", 15);
    record.setValue(QStringLiteral("stringValue"), QStringLiteral("ünïcode \"quoted\" {\"$bytes\":\"x\"}"));
    record.setValue(QStringLiteral("data"), bytes);
    record.setValue(QStringLiteral("date"), date);
    record.setValue(QStringLiteral("kind"), qint64(4));
    record.setValue(QStringLiteral("big"), qint64(9007199254740993)); // 2^53 + 1: not exact as a double
    record.setValue(QStringLiteral("negative"), qint64(-7));
    record.setValue(QStringLiteral("isUploaded"), false);
    record.setValue(QStringLiteral("hasLargeData"), true);
    record.setValue(QStringLiteral("empty"), QString(""));

    const CloudRecord back = roundTrip(record);
    EXPECT_EQ(back.recordType(), QStringLiteral("CClipboardItem"));
    EXPECT_EQ(back.recordID(), record.recordID());
    EXPECT_EQ(back.recordChangeTag(), QStringLiteral("3-abc"));
    EXPECT_EQ(back.allKeys(), record.allKeys());
    for (const QString& key : record.allKeys()) {
        EXPECT_EQ(back.value(key), record.value(key)) << key.toStdString();
        // Type ids must match as well, so an integer cannot come back as a double or a bool as a
        // number.
        EXPECT_EQ(back.value(key).typeId(), record.value(key).typeId()) << key.toStdString();
    }
    EXPECT_EQ(back.value(QStringLiteral("date")).toDateTime().toMSecsSinceEpoch(), 1700000000123);
}

TEST(CouchRecordCoder, ValuesARecordCannotHoldClearTheField) {
    CloudRecord record(QStringLiteral("CClipboardItem"),
                       CloudRecordID{QStringLiteral("A"), QStringLiteral("Z")});
    // Setting a null value removes the key, and a string list and an invalid date are not stored
    // either, so the record ends with no fields.
    record.setValue(QStringLiteral("notes"), QStringLiteral("x"));
    record.setValue(QStringLiteral("notes"), QVariant());
    record.setValue(QStringLiteral("list"), QStringList{QStringLiteral("a")});
    record.setValue(QStringLiteral("date"), QDateTime());
    EXPECT_TRUE(record.allKeys().isEmpty());
}

TEST(CouchRecordCoder, DocumentsThatAreNotRecordsAreRefused) {
    // Each document lacks a required member, holds a tagged date or byte value that cannot be
    // parsed, or holds a nested object or array that no field type can represent.
    const char* cases[] = {
        R"({"_rev":"1-a","recordType":"T"})", // no _id
        R"({"_id":"a","recordType":"T"})",    // no _rev
        R"({"_id":"a","_rev":"1-a"})",        // no recordType
        R"({"_id":"a","_rev":"1-a","recordType":"T","date":{"$date":"yesterday"}})",
        R"({"_id":"a","_rev":"1-a","recordType":"T","data":{"$bytes":"!!not base64!!"}})",
        R"({"_id":"a","_rev":"1-a","recordType":"T","x":{"nested":1}})",
        R"({"_id":"a","_rev":"1-a","recordType":"T","x":[1,2]})",
    };
    for (const char* json : cases) {
        QString error;
        EXPECT_FALSE(
            CouchRecordCoder::decode(QJsonDocument::fromJson(json).object(), QStringLiteral("Z"), &error))
            << json;
        // Every refusal must also explain itself through the error string.
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(CouchRecordCoder, ReservedMembersAndNullsAreNotFields) {
    const QByteArray json =
        R"({"_id":"a","_rev":"1-a","recordType":"T","_attachments":{},"notes":null,"kind":2})";
    // _attachments and the null notes are skipped, leaving kind as the only field.
    auto record = CouchRecordCoder::decode(QJsonDocument::fromJson(json).object(), QStringLiteral("Z"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->allKeys(), QStringList{QStringLiteral("kind")});
}

TEST(CloudServerChangeToken, ArchivesAndRefusesForeignBytes) {
    const CloudServerChangeToken token{QByteArray(R"("12-g1AAAAB")")};
    // A token survives archiving, while bytes that archived did not make, or no bytes at all, give
    // no token.
    EXPECT_EQ(CloudServerChangeToken::unarchived(token.archived()), token);
    EXPECT_FALSE(CloudServerChangeToken::unarchived(QByteArray("garbage")));
    EXPECT_FALSE(CloudServerChangeToken::unarchived(QByteArray()));
}
