#pragma once

#include "store/ObjectModel.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class ManagedObjectContext;

// One stored object: its entity, its row ID and a value per attribute. Objects belong to
// exactly one context, which creates them and tracks their changes.
//
// Values by key: an invalid QVariant means absent. "recordID" reads as
// QVariant::fromValue(CKRecordID); dates read as QDateTime in UTC, booleans as bool,
// integers as qint64, texts as QString, bytes as QByteArray.
class ManagedObject : public std::enable_shared_from_this<ManagedObject> {
public:
    ManagedObject(const EntityDescription& entity, ManagedObjectContext* context, qint64 objectID);
    virtual ~ManagedObject() = default;
    ManagedObject(const ManagedObject&) = delete;
    ManagedObject& operator=(const ManagedObject&) = delete;

    QString entityName() const { return m_entity->name; }
    const EntityDescription& entity() const { return *m_entity; }
    // The row ID once saved; a negative temporary ID while only inserted.
    qint64 objectID() const { return m_objectID; }
    bool isTemporaryID() const { return m_objectID < 0; }

    QVariant value(const QString& key) const;
    // Converts the value to the attribute's type (an invalid or unconvertible value clears
    // it) and marks the object updated in its context. Unknown keys are ignored.
    void setValue(const QString& key, const QVariant& value);

    QVariant valueAt(int attributeIndex) const { return m_values.at(attributeIndex); }
    void setValueAt(int attributeIndex, const QVariant& value);

    ManagedObjectContext* managedObjectContext() const { return m_context; }
    bool isDeleted() const { return m_deleted; }
    bool hasChanges() const { return m_changedMask != 0 || isTemporaryID(); }

    // Entity, object ID, kind, date, text length, record name and flags; never any text.
    QString description() const;

    // Converts `value` to the stored form of an attribute type (see above).
    static QVariant coerce(const AttributeDescription& attribute, const QVariant& value);

private:
    friend class ManagedObjectContext;

    // Store side: values exactly as they came from a row, without change tracking.
    void setPrimitiveValueAt(int attributeIndex, const QVariant& value) { m_values[attributeIndex] = value; }
    quint64 changedMask() const { return m_changedMask; }
    void clearChanges() { m_changedMask = 0; }
    void setObjectID(qint64 objectID) { m_objectID = objectID; }
    void setDeleted(bool deleted) { m_deleted = deleted; }
    void detach() { m_context = nullptr; }

    const EntityDescription* m_entity;
    ManagedObjectContext* m_context;
    qint64 m_objectID;
    QList<QVariant> m_values;
    quint64 m_changedMask = 0;
    bool m_deleted = false;
};

using ManagedObjectPtr = std::shared_ptr<ManagedObject>;
