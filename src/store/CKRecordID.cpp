/*
 * Encodes a CKRecordID as bytes and decodes it back. The bytes are a four-byte magic and one
 * version byte, then the zone name and the record name, each as a four-byte big-endian length
 * followed by UTF-8. Decoding returns no value for a wrong header, an oversized or truncated
 * field, invalid UTF-8 or trailing bytes.
 */
#include "store/CKRecordID.h"

namespace {
// "ZCKR" followed by a format version; then the two texts as length-prefixed UTF-8.
constexpr char magic[] = {'Z', 'C', 'K', 'R'};
constexpr quint8 formatVersion = 1;
// Record names and zone names are short; anything longer is not ours.
constexpr quint32 maximumFieldLength = 1 << 16;

void writeField(QByteArray& out, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const quint32 size = static_cast<quint32>(utf8.size());
    // The length is written big-endian, so a 5-byte name gets the prefix 00 00 00 05.
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.append(static_cast<char>((size >> shift) & 0xff));
    }
    out.append(utf8);
}

std::optional<QString> readField(const QByteArray& in, qsizetype& position) {
    // With fewer than four bytes left, no length prefix fits.
    if (in.size() - position < 4) {
        return std::nullopt;
    }
    quint32 size = 0;
    for (int i = 0; i < 4; ++i) {
        size = (size << 8) | static_cast<quint8>(in.at(position + i));
    }
    position += 4;
    // The size is checked against the remaining length before mid, so a forged size cannot read
    // past the end, and position plus size is never computed.
    if (size > maximumFieldLength || in.size() - position < static_cast<qsizetype>(size)) {
        return std::nullopt;
    }
    const QByteArray utf8 = in.mid(position, size);
    position += size;
    // fromUtf8 replaces malformed sequences, so a round trip that differs from the input shows
    // they were present.
    const QString text = QString::fromUtf8(utf8);
    if (text.toUtf8() != utf8) {
        return std::nullopt; // not valid UTF-8
    }
    return text;
}
} // namespace

QByteArray CKRecordIDTransformer::transformedValue(const CKRecordID& recordID) {
    QByteArray out(magic, sizeof(magic));
    out.append(static_cast<char>(formatVersion));
    writeField(out, recordID.zoneName);
    // The zone is written before the name, which is the order reverseTransformedValue reads them
    // in.
    writeField(out, recordID.recordName);
    return out;
}

std::optional<CKRecordID> CKRecordIDTransformer::reverseTransformedValue(const QByteArray& bytes) {
    if (bytes.size() < static_cast<qsizetype>(sizeof(magic)) + 1 ||
        !bytes.startsWith(QByteArray(magic, sizeof(magic))) ||
        static_cast<quint8>(bytes.at(sizeof(magic))) != formatVersion) {
        return std::nullopt;
    }
    qsizetype position = sizeof(magic) + 1;
    const std::optional<QString> zone = readField(bytes, position);
    if (!zone) {
        return std::nullopt;
    }
    const std::optional<QString> name = readField(bytes, position);
    // Bytes left after the second field make the whole value invalid.
    if (!name || position != bytes.size()) {
        return std::nullopt;
    }
    return CKRecordID{*zone, *name};
}
