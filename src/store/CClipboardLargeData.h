#pragma once

#include "store/ManagedObject.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The full text (and RTF) of an entry too long to keep in the entry itself; joined to its
// entry by equal `id` texts.
class CClipboardLargeData final : public ManagedObject {
public:
    static QString entityName() { return QStringLiteral("CClipboardLargeData"); }

    enum Attribute { Id, Data, RtfValue, StringValue };

    using ManagedObject::ManagedObject;

    std::optional<QString> id() const;
    void setId(const std::optional<QString>& value);
    std::optional<QByteArray> data() const;
    void setData(const std::optional<QByteArray>& value);
    std::optional<QString> rtfValue() const;
    void setRtfValue(const std::optional<QString>& value);
    std::optional<QString> stringValue() const;
    void setStringValue(const std::optional<QString>& value);
};

using CClipboardLargeDataPtr = std::shared_ptr<CClipboardLargeData>;
