/*
 * Narrows uploads to clipboard items that are not yet uploaded and whose kind is one of four
 * listed kinds. Deletions and record lookup are inherited from the default data source.
 */
#include "sync/ZerazCloudKitDataSource.h"

#include "store/CClipboardItem.h"
#include "store/CClipboardItemKind.h"

QList<ManagedObjectPtr> ZerazCloudKitDataSource::managedObjectsToUpload() {
    if (!moc()) {
        return {};
    }
    using Op = Predicate::Op;
    const auto kindIs = [](CClipboardItemKind kind) {
        return Predicate::compare(QStringLiteral("kind"), Op::Equal, qint64(kind));
    };
    // One fetch on the clipboard item entity replaces the entity walk, so no other entity is ever
    // listed for upload and the ignored-entity list is not consulted.
    FetchRequest request{
        CClipboardItem::entityName(),
        Predicate::andAll(
            {Predicate::compare(QStringLiteral("isUploaded"), Op::Equal, false),
             Predicate::orAny({kindIs(CClipboardItemKind::url), kindIs(CClipboardItemKind::snippet),
                               kindIs(CClipboardItemKind::mobile), kindIs(CClipboardItemKind::protected_)})}),
        {},
        {}};
    QString error;
    QList<ManagedObjectPtr> objects = moc()->executeFetchRequest(request, &error);
    // A failed fetch gives an empty list, which callers cannot tell apart from nothing pending.
    if (!error.isEmpty()) {
        return {};
    }
    return objects;
}
