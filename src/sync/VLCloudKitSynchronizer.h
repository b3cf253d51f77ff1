#pragma once

#include "store/ManagedObjectContext.h"
#include "sync/VLCloudKit.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

// Runs whole two-way syncs: every pending upload, then every pending deletion, one request
// at a time, then one fetch of the zone's changes, then a save of the context.
//
// One run at a time: a `start` that arrives while the synchronizer is busy is remembered and
// served by one follow-up run once the current work has finished (several such starts share
// that run); `startUpload`/`startDownload` wait their turn likewise. Every caller's
// completion is called exactly once.
class VLCloudKitSynchronizer final : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(bool)>;

    VLCloudKitSynchronizer(ManagedObjectContext* moc, VLCloudKit* ck);

    // Completion: true when the download found changed or deleted records.
    void start(Completion completion);
    // Completion: always true. Works through the current pending lists (not refreshed).
    void startUpload(Completion completion);
    // Completion: true when the download found changed or deleted records. Does not save.
    void startDownload(Completion completion);

    bool isSyncing() const { return m_isSyncing; }
    ManagedObjectContext* moc() const { return m_moc; }
    VLCloudKit* ck() const { return m_ck; }

private:
    enum class Kind { Full, Upload, Download };
    struct Task {
        Kind kind;
        QList<Completion> completions;
    };

    void enqueue(Kind kind, Completion completion);
    void runTask(Task task);
    void runNextQueued();
    void runFull();
    void uploadPhase(std::function<void()> done);
    void uploadStep();
    void downloadPhase(std::function<void(bool)> done);
    void finishTask(bool result);

    QPointer<ManagedObjectContext> m_moc;
    QPointer<VLCloudKit> m_ck;
    QList<ManagedObjectPtr> m_toUpload;
    QList<ManagedObjectPtr> m_toDelete;
    bool m_isSyncing = false;

    bool m_busy = false;
    QList<Completion> m_current;
    QList<Task> m_queue;
    std::function<void()> m_uploadDone;
};
