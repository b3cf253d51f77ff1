/*
 * A client for one custom zone in a cloud private database that bridges it to the local
 * managed-object context. Construction and setPrivateDB save the zone, and save, deleteObject and
 * queryUpdates refuse until that save succeeds. save fetches the object's current record and then
 * uploads it; queryUpdates collects the zone's changes since the stored token, applies them and
 * stores the new token. A generation counter discards answers from a replaced database, and
 * QPointer captures keep late callbacks off a destroyed client.
 */
#include "sync/VLCloudKit.h"

#include "config/BuildConfig.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "sync/VLCloudKitDefaultDataSource.h"
#include "sync/VLCloudKitDefaultDelegate.h"
#include "sync/VLCloudKitRecordMapping.h"

#include <QUuid>

namespace {
struct ClassSettings {
    QStringList ignoredEntities;
    bool loggingEnabled = false;
};

// One set is shared by every instance and changed through the static setters; it is created on
// first use.
ClassSettings& classSettings() {
    static ClassSettings settings;
    return settings;
}

QString now() {
    return Log::date(Clock::now());
}

QString describe(const std::optional<CloudError>& error) {
    return error ? error->description() : QStringLiteral("nil");
}

// A new record name: a random UUID in its 36-character upper-case form.
QString newRecordName() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
} // namespace

VLCloudKit::VLCloudKit(ManagedObjectContext* moc, QString identifier, QString zoneName,
                       std::shared_ptr<CloudDatabase> privateDB, UserDefaults& userDefaults)
    : m_identifier(std::move(identifier)), m_zoneName(std::move(zoneName)), m_privateDB(std::move(privateDB)),
      m_moc(moc), m_dataSource(std::make_shared<VLCloudKitDefaultDataSource>(moc)),
      m_delegate(std::make_shared<VLCloudKitDefaultDelegate>(moc)), m_userDefaults(&userDefaults) {
    // The zone save starts in the constructor, so the client becomes ready on its own once the
    // server answers; the default data source and delegate work on the same context until they are
    // replaced.
    saveZone();
}

VLCloudKit::~VLCloudKit() = default;

QString VLCloudKit::applicationContainerIdentifier() {
    return QStringLiteral("iCloud.") + QString::fromUtf8(BuildConfig::BundleIdentifier);
}

const QStringList& VLCloudKit::ignoredEntities() {
    return classSettings().ignoredEntities;
}

void VLCloudKit::setIgnoredEntities(const QStringList& names) {
    classSettings().ignoredEntities = names;
}

bool VLCloudKit::loggingEnabled() {
    return classSettings().loggingEnabled;
}

void VLCloudKit::setLoggingEnabled(bool enabled) {
    classSettings().loggingEnabled = enabled;
}

void VLCloudKit::log(const QString& message) {
    if (classSettings().loggingEnabled) {
        Log::print(QStringLiteral("--VLCloudKit: ") + message);
    }
}

void VLCloudKit::saveZone() {
    // Without a database the client stays not ready, and no zone callback ever fires.
    if (!m_privateDB) {
        return;
    }
    // The database's own messages go through the class log, so the same logging switch applies to
    // them.
    m_privateDB->setLogger([](const QString& message) { log(message); });
    // Each save takes a new generation, and setPrivateDB also bumps it; an answer carrying an
    // older number belongs to a replaced database or a superseded save and is dropped.
    const quint64 generation = ++m_generation;
    QPointer<VLCloudKit> self(this);
    m_privateDB->saveZone(
        CloudRecordZone{CloudRecordZoneID{m_zoneName}},
        [self, generation](std::optional<CloudRecordZone> zone, std::optional<CloudError> error) {
            if (!self || self->m_generation != generation) {
                return; // an older database's answer
            }
            log(QStringLiteral("Zone created ") + (zone ? zone->description() : QString()));
            if (error || !zone) {
                log(QStringLiteral("Zone error ") + describe(error));
                return;
            }
            // Storing the zone is what makes isReady true and lets save, deleteObject and
            // queryUpdates proceed; didCreateZone runs only after that.
            self->m_customZone = zone;
            if (self->m_didCreateZone) {
                self->m_didCreateZone();
            }
        });
}

void VLCloudKit::setPrivateDB(std::shared_ptr<CloudDatabase> privateDB) {
    // The order matters: the client is made not ready first, the generation bump invalidates old
    // answers, and the old server's token is removed before the new zone save starts.
    m_customZone.reset();
    ++m_generation;
    setServerChangeToken(std::nullopt);
    m_privateDB = std::move(privateDB);
    saveZone();
}

CloudRecordID VLCloudKit::cloudRecordID(const CKRecordID& recordID) const {
    // A record ID without a zone name is taken to live in this client's zone.
    return CloudRecordID{recordID.recordName, recordID.zoneName.isEmpty() ? m_zoneName : recordID.zoneName};
}

std::optional<CloudServerChangeToken> VLCloudKit::serverChangeToken() const {
    const QVariant stored = m_userDefaults->object(serverChangeTokenKey);
    // Anything other than bytes under the key, including nothing at all, reads as no token, so the
    // next fetch starts from the beginning.
    if (stored.typeId() != QMetaType::QByteArray) {
        return std::nullopt;
    }
    return CloudServerChangeToken::unarchived(stored.toByteArray());
}

void VLCloudKit::setServerChangeToken(const std::optional<CloudServerChangeToken>& token) {
    if (!token) {
        m_userDefaults->removeObject(serverChangeTokenKey);
        return;
    }
    m_userDefaults->setObject(serverChangeTokenKey, token->archived());
    m_userDefaults->synchronize();
}

void VLCloudKit::fetchCKRecordOf(const ManagedObjectPtr& object,
                                 std::function<void(std::optional<CloudRecord>)> completion) {
    if (!m_privateDB) {
        log(QStringLiteral("Not logged in or zone not created"));
        completion(std::nullopt);
        return;
    }
    const QVariant value = object ? object->value(QStringLiteral("recordID")) : QVariant();
    // A null object, or one without a stored CKRecordID, gets no record, and the server is not
    // asked.
    if (value.typeId() != qMetaTypeId<CKRecordID>()) {
        completion(std::nullopt);
        return;
    }
    // Because any error becomes "no record", save then builds a new record under a fresh name.
    m_privateDB->fetchRecord(cloudRecordID(value.value<CKRecordID>()),
                             [completion = std::move(completion)](std::optional<CloudRecord> record,
                                                                  std::optional<CloudError> error) {
                                 // Any failure counts as "no record".
                                 completion(error ? std::nullopt : record);
                             });
}

void VLCloudKit::save(const ManagedObjectPtr& object, std::function<void(ManagedObjectPtr)> completion) {
    log(QStringLiteral("1. Save to cloudkit ") + (object ? object->description() : QString()));
    // When the client is not ready, or there is no object or no entity name, the completion gets
    // the object back unchanged and nothing is sent.
    if (!m_customZone || !m_privateDB || !object || object->entityName().isEmpty()) {
        log(QStringLiteral("Can't save, not logged in to iCloud or zone not ready"));
        completion(object);
        return;
    }
    QPointer<VLCloudKit> self(this);
    // The upload has two steps: the current server record is fetched first, so that an existing
    // one is updated rather than a second one created.
    fetchCKRecordOf(object,
                    [self, object, completion = std::move(completion)](std::optional<CloudRecord> existing) {
                        if (!self) {
                            completion(object);
                            return;
                        }
                        self->saveRecord(object, std::move(existing), completion);
                    });
}

void VLCloudKit::saveRecord(const ManagedObjectPtr& object, std::optional<CloudRecord> existing,
                            std::function<void(ManagedObjectPtr)> completion) {
    CloudRecord record;
    if (existing) {
        record = std::move(*existing);
    } else {
        log(QStringLiteral("Record not found on server, create it now"));
        record =
            CloudRecord(object->entityName(), CloudRecordID{newRecordName(), m_customZone->zoneID.zoneName});
    }
    VLCloudKitRecordMapping::buildRecord(*object, record);
    QPointer<VLCloudKit> self(this);
    m_privateDB->saveRecord(record, [self, object, completion = std::move(completion)](
                                        std::optional<CloudRecord> saved, std::optional<CloudError> error) {
        // On any failure the caller gets the original object, not a linked one.
        if (!saved || error) {
            log(QStringLiteral("Save error ") + describe(error));
            completion(object);
            return;
        }
        // The entry may have been deleted locally while its upload was under way.
        if (!self || !self->m_delegate || object->isDeleted() || object->managedObjectContext() == nullptr) {
            completion(object);
            return;
        }
        // The delegate links the saved record to the object and returns the object to hand on; any
        // changes this makes are saved to the context at once.
        ManagedObjectPtr linked = self->m_delegate->saveWithRecord(*saved, object);
        if (self->m_moc && self->m_moc->hasChanges()) {
            self->m_moc->save();
            log(QStringLiteral("Save context: ") + self->m_moc->description());
        }
        log(QStringLiteral("2. Save end to cloudkit and updated locally: ") +
            (linked ? linked->description() : QString()));
        completion(linked);
    });
}

void VLCloudKit::deleteObject(const ManagedObjectPtr& object, std::function<void(bool)> completion) {
    log(QStringLiteral("Delete from CK ") + (object ? object->description() : QString()));
    // A missing zone reports false here, while an object that was never uploaded reports true
    // below, since there is nothing on the server to remove.
    if (!m_customZone || !m_privateDB) {
        log(QStringLiteral("Not logged in or zone not created"));
        completion(false);
        return;
    }
    const std::optional<CKRecordID> recordID =
        m_dataSource ? m_dataSource->recordIDFrom(object) : std::nullopt;
    if (!recordID) {
        log(QStringLiteral("Local obj is missing a recordID, means it was never uploaded to CK"));
        completion(true);
        return;
    }
    m_privateDB->deleteRecord(cloudRecordID(*recordID),
                              [completion = std::move(completion)](std::optional<CloudRecordID> deleted,
                                                                   std::optional<CloudError> error) {
                                  log(QStringLiteral("Deleted from ck with recordName: ") +
                                      (deleted ? deleted->description() : QStringLiteral("nil")) +
                                      QStringLiteral(", error: ") + describe(error));
                                  completion(!error);
                              });
}

void VLCloudKit::queryUpdates(
    std::function<void(QList<ManagedObjectPtr>, QStringList, std::optional<CloudError>)> completion) {
    const std::optional<CloudServerChangeToken> token = serverChangeToken();
    log(QStringLiteral("Fetch changed records with previousServerChangeToken ") +
        (token ? token->description() : QStringLiteral("nil")));
    // When the client is not ready, the completion still runs through applyChanges, with empty
    // lists, no error and the stored token left alone.
    if (!m_customZone || !m_privateDB) {
        log(QStringLiteral("Not logged in or zone not created"));
        applyChanges({}, {}, std::nullopt, completion, std::nullopt);
        return;
    }
    // Shared by the handlers below: records and deletions pile up over every page until the fetch
    // completes, and finished keeps the completion from running twice.
    struct Collected {
        QList<CloudRecord> changed;
        QList<CloudRecordID> deleted;
        bool finished = false;
    };
    auto collected = std::make_shared<Collected>();
    QPointer<VLCloudKit> self(this);
    CloudDatabase::ZoneChangesHandlers handlers;
    handlers.recordChanged = [collected](const CloudRecord& record) {
        log(QStringLiteral("record changed ") + record.description() + QLatin1Char(' ') + now());
        collected->changed.append(record);
    };
    handlers.recordDeleted = [collected](const CloudRecordID& recordID, const QString& recordType) {
        log(QStringLiteral("record deleted ") + recordID.description() + QLatin1Char(' ') + recordType +
            QLatin1Char(' ') + now());
        collected->deleted.append(recordID);
    };
    handlers.zoneFetchCompleted =
        [self, collected,
         completion](const CloudRecordZoneID&, std::optional<CloudServerChangeToken> newToken,
                     const QByteArray& clientChangeTokenData, bool more, std::optional<CloudError> error) {
            if (collected->finished) {
                return;
            }
            log(QStringLiteral("fetch complete ") + now());
            log(QStringLiteral("serverChangeToken ") +
                (newToken ? newToken->description() : QStringLiteral("nil")));
            log(QStringLiteral("clientChangeTokenData ") +
                (clientChangeTokenData.isEmpty() ? QStringLiteral("nil")
                                                 : QString::fromLatin1(clientChangeTokenData.toHex())));
            log(QStringLiteral("more ") + (more ? QStringLiteral("true") : QStringLiteral("false")));
            log(QStringLiteral("error ") + describe(error));
            if (!error && more) {
                return; // the database fetches the next page by itself
            }
            // From here on the completion has run or is running, so any later zoneFetchCompleted
            // call is ignored.
            collected->finished = true;
            // With the client gone, nothing is applied and no token is stored; the caller gets the
            // fetch error, or a Cancelled error when there was none.
            if (!self) {
                completion({}, {},
                           error ? error
                                 : CloudError{CloudError::Code::Cancelled, QStringLiteral("client gone")});
                return;
            }
            // The new token is stored once the changes are in the context and before the caller
            // hears of them, so that a run started from the completion continues from it.
            self->applyChanges(collected->changed, collected->deleted, error, completion,
                               error ? std::nullopt
                                     : std::optional<std::optional<CloudServerChangeToken>>(newToken));
        };
    m_privateDB->fetchZoneChanges(m_customZone->zoneID, token, std::move(handlers));
}

void VLCloudKit::applyChanges(
    const QList<CloudRecord>& changed, const QList<CloudRecordID>& deleted,
    const std::optional<CloudError>& error,
    const std::function<void(QList<ManagedObjectPtr>, QStringList, std::optional<CloudError>)>& completion,
    const std::optional<std::optional<CloudServerChangeToken>>& tokenToStore) {
    QList<ManagedObjectPtr> objects;
    QStringList names;
    // Without a context, data source or delegate nothing is applied, but the token is still stored
    // and the completion still runs with empty lists.
    if (m_moc && m_dataSource && m_delegate) {
        for (const CloudRecord& record : changed) {
            // Records that the mapping cannot turn into an object are left out of the result.
            if (ManagedObjectPtr object =
                    VLCloudKitRecordMapping::applyRecord(record, *m_moc, *m_dataSource, *m_delegate)) {
                objects.append(object);
            }
        }
        // All deleted names are gathered before any delete runs, so the list names every deletion
        // the server reported.
        for (const CloudRecordID& recordID : deleted) {
            names.append(recordID.recordName);
        }
        for (const CloudRecordID& recordID : deleted) {
            m_delegate->deleteWith(recordID);
        }
    }
    if (tokenToStore) {
        setServerChangeToken(*tokenToStore);
    }
    completion(objects, names, error);
}
