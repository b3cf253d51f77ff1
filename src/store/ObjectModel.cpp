/*
 * Looks up entities and attributes in a model by name with linear scans, and builds the one fixed
 * model of two entities for clipboard items and their large data. Lookups return pointers into the
 * model's own lists. These pointers stay valid only as long as the model they came from. The model
 * from clipboards() is a static, so pointers into it last for the whole program.
 */
#include "store/ObjectModel.h"

const AttributeDescription* EntityDescription::attribute(const QString& attributeName) const {
    const int index = indexOf(attributeName);
    // Reuses indexOf, so a missing name gives null. The pointer points into this entity's
    // attribute list and follows that list's lifetime.
    return index < 0 ? nullptr : &attributes.at(index);
}

int EntityDescription::indexOf(const QString& attributeName) const {
    for (int i = 0; i < attributes.size(); ++i) {
        // Names are compared exactly, so case matters. If two attributes share a name, the first
        // in declaration order wins.
        if (attributes.at(i).name == attributeName) {
            return i;
        }
    }
    return -1;
}

ObjectModel::ObjectModel(QString name, QList<EntityDescription> entities)
    : m_name(std::move(name)), m_entities(std::move(entities)) {}

const EntityDescription* ObjectModel::entity(const QString& entityName) const {
    for (const EntityDescription& candidate : m_entities) {
        if (candidate.name == entityName) {
            return &candidate;
        }
    }
    return nullptr;
}

const ObjectModel& ObjectModel::clipboards() {
    using T = AttributeType;
    // This function-local static is built once, on the first call, and every later call returns
    // the same instance by reference. The attribute order here is the column order the store uses
    // to write and read rows. Only markedForDeletion and isUploaded carry a default value.
    static const ObjectModel model(
        QStringLiteral("Clipboards"),
        {EntityDescription{QStringLiteral("CClipboardItem"),
                           {{QStringLiteral("id"), T::String, {}},
                            {QStringLiteral("data"), T::Binary, {}},
                            {QStringLiteral("date"), T::Date, {}},
                            {QStringLiteral("notes"), T::String, {}},
                            {QStringLiteral("rtfValue"), T::String, {}},
                            {QStringLiteral("stringValue"), T::String, {}},
                            {QStringLiteral("kind"), T::Integer, {}},
                            {QStringLiteral("hasLargeData"), T::Boolean, {}},
                            {QStringLiteral("markedForDeletion"), T::Boolean, QVariant(false)},
                            {QStringLiteral("isUploaded"), T::Boolean, QVariant(false)},
                            {QStringLiteral("recordID"), T::Binary, {}},
                            {QStringLiteral("recordName"), T::String, {}}}},
         EntityDescription{QStringLiteral("CClipboardLargeData"),
                           {{QStringLiteral("id"), T::String, {}},
                            {QStringLiteral("data"), T::Binary, {}},
                            {QStringLiteral("rtfValue"), T::String, {}},
                            {QStringLiteral("stringValue"), T::String, {}}}}});
    return model;
}
