/*
 * Serializes sync work into tasks that run one at a time: full runs, uploads and downloads. A task
 * starts at once when the synchronizer is idle and nothing waits; otherwise it is queued, and a
 * new full start joins a full run that is already queued. runTask keeps the task's completions in
 * m_current, and finishTask calls them and schedules the next queued task on a later turn of the
 * event loop. A full run gathers the pending uploads and deletions from the data source and sends
 * them one request at a time through uploadStep, then queries updates and saves the context. The
 * phases keep their continuations in members, so only one task may be in flight, and m_busy
 * ensures that.
 */
#include "sync/VLCloudKitSynchronizer.h"

#include "platform/Clock.h"
#include "platform/Log.h"

#include <QTimer>

namespace {
QString now() {
    return Log::date(Clock::now());
}

void log(const QString& message) {
    VLCloudKit::log(message);
}
} // namespace

VLCloudKitSynchronizer::VLCloudKitSynchronizer(ManagedObjectContext* moc, VLCloudKit* ck)
    : m_moc(moc), m_ck(ck) {}

void VLCloudKitSynchronizer::start(Completion completion) {
    enqueue(Kind::Full, std::move(completion));
}

void VLCloudKitSynchronizer::startUpload(Completion completion) {
    enqueue(Kind::Upload, std::move(completion));
}

void VLCloudKitSynchronizer::startDownload(Completion completion) {
    enqueue(Kind::Download, std::move(completion));
}

void VLCloudKitSynchronizer::enqueue(Kind kind, Completion completion) {
    // When idle, the task starts inside this call, before it returns.
    if (!m_busy && m_queue.isEmpty()) {
        runTask(Task{kind, {std::move(completion)}});
        return;
    }
    // Upload and download starts are never merged; each one queues separately, even behind an
    // identical task.
    if (kind == Kind::Full) {
        // A full run that has not begun yet will see every change made until it begins:
        // one such run serves every caller that waits for it.
        for (Task& task : m_queue) {
            if (task.kind == Kind::Full) {
                task.completions.append(std::move(completion));
                return;
            }
        }
    }
    m_queue.append(Task{kind, {std::move(completion)}});
}

void VLCloudKitSynchronizer::runNextQueued() {
    // Runs only when idle and something waits, so an extra scheduled call does nothing.
    if (m_busy || m_queue.isEmpty()) {
        return;
    }
    runTask(m_queue.takeFirst());
}

void VLCloudKitSynchronizer::runTask(Task task) {
    m_busy = true;
    // Full starts merged into this task while it was queued are all in this list; later starts
    // form a new task.
    m_current = std::move(task.completions);
    switch (task.kind) {
    case Kind::Full:
        runFull();
        break;
    case Kind::Upload:
        log(QStringLiteral("Upload start ") + now());
        uploadPhase([this] { finishTask(true); });
        break;
    case Kind::Download:
        downloadPhase([this](bool changes) { finishTask(changes); });
        break;
    }
}

void VLCloudKitSynchronizer::finishTask(bool result) {
    m_busy = false;
    // m_busy and m_current are cleared before the callbacks run, so a completion that calls start
    // with an empty queue starts that run right away, inside this loop.
    const QList<Completion> completions = std::exchange(m_current, {});
    if (!m_queue.isEmpty()) {
        // After the callers have heard of this task, on a fresh turn of the event loop.
        QTimer::singleShot(0, this, &VLCloudKitSynchronizer::runNextQueued);
    }
    for (const Completion& completion : completions) {
        if (completion) {
            completion(result);
        }
    }
}

// The pending lists are read once, here; objects that become pending later wait for the next full
// run. Upload tasks reuse these members without refreshing them.
void VLCloudKitSynchronizer::runFull() {
    log(QStringLiteral("Sync start ") + now());
    m_isSyncing = true;
    // Without a client or a data source, both lists are empty and the upload phase finishes at
    // once.
    const std::shared_ptr<VLCloudKitDataSource> dataSource = m_ck ? m_ck->dataSource() : nullptr;
    m_toUpload = dataSource ? dataSource->managedObjectsToUpload() : QList<ManagedObjectPtr>();
    m_toDelete = dataSource ? dataSource->managedObjectsToDelete() : QList<ManagedObjectPtr>();
    log(QStringLiteral("Found local objs to upload: ") + QString::number(m_toUpload.size()));
    log(QStringLiteral("Found local objs to delete: ") + QString::number(m_toDelete.size()));
    log(QStringLiteral("Upload start ") + now());
    uploadPhase([this] {
        downloadPhase([this](bool changes) {
            // Only full runs save; the save comes after the download.
            if (m_moc && m_moc->hasChanges()) {
                m_moc->save(); // a failure leaves the changes pending for the next save
            }
            log(QStringLiteral("Sync finish ") + now());
            m_isSyncing = false;
            finishTask(changes);
        });
    });
}

void VLCloudKitSynchronizer::uploadPhase(std::function<void()> done) {
    m_uploadDone = std::move(done);
    uploadStep();
}

void VLCloudKitSynchronizer::uploadStep() {
    // Requests that complete inside the call (client not ready) continue the loop here
    // rather than recursing, so that thousands of pending objects cannot exhaust the stack.
    for (;;) {
        // Uploads go before deletions, because the branch below takes from m_toUpload first.
        if (m_toUpload.isEmpty() && m_toDelete.isEmpty()) {
            log(QStringLiteral("Upload finish true ") + now());
            // The continuation is taken out before it is called, because it may start a phase that
            // sets m_uploadDone again.
            std::function<void()> done = std::exchange(m_uploadDone, {});
            done();
            return;
        }
        struct Call {
            bool returned = false;
            bool completedInline = false;
        };
        auto call = std::make_shared<Call>();
        // A callback that arrives after the synchronizer is destroyed does nothing.
        QPointer<VLCloudKitSynchronizer> self(this);
        // If the request finishes before the call that sent it returns, `next` only marks the
        // call, and the loop continues. A later completion re-enters uploadStep instead. For
        // example, three objects sent with no client take three passes of one loop.
        auto next = [self, call] {
            if (!call->returned) {
                call->completedInline = true;
            } else if (self) {
                self->uploadStep();
            }
        };
        if (!m_toUpload.isEmpty()) {
            // Each object leaves its list before the request is sent, and the callback ignores the
            // result, so a failed request still moves on and is not retried in this run.
            const ManagedObjectPtr object = m_toUpload.takeFirst();
            if (m_ck) {
                m_ck->save(object, [next](const ManagedObjectPtr&) { next(); });
            } else {
                next();
            }
        } else {
            const ManagedObjectPtr object = m_toDelete.takeFirst();
            if (m_ck) {
                m_ck->deleteObject(object, [next](bool) { next(); });
            } else {
                next();
            }
        }
        call->returned = true;
        if (!call->completedInline) {
            return;
        }
    }
}

void VLCloudKitSynchronizer::downloadPhase(std::function<void(bool)> done) {
    log(QStringLiteral("Download start ") + now());
    // An error is only logged. The result is true only when records were saved or deleted, so an
    // error with no records gives false.
    auto finish = [done = std::move(done)](const QList<ManagedObjectPtr>& objects, const QStringList& names,
                                           const std::optional<CloudError>& error) {
        log(QStringLiteral("Download end ") + now());
        log(QStringLiteral("Error ") + (error ? error->description() : QStringLiteral("nil")));
        log(QStringLiteral("Found cloud objs to save ") + QString::number(objects.size()));
        log(QStringLiteral("Found cloud objs to delete ") + QString::number(names.size()));
        done(!objects.isEmpty() || !names.isEmpty());
    };
    if (!m_ck) {
        finish({}, {}, std::nullopt);
        return;
    }
    m_ck->queryUpdates(finish);
}
