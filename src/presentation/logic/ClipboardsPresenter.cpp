/*
 * Drives the history list from the store. setKind and search each replace the fetched-results
 * controller with a new query, and fetch runs it. The controller's change callbacks become row
 * insertions and removals on the view, between beginUpdates and endUpdates. Row actions look their
 * entry up by row in the current results. Cloud completions may arrive on any thread; they hop
 * back to the main thread and check the presenter through a QPointer and the view through its
 * lifetime object, so a completion that comes after either is gone does nothing.
 */
#include "presentation/logic/ClipboardsPresenter.h"

#include "capture/LastClipboardText.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Pasteboard.h"
#include "presentation/logic/ClipboardCloud.h"
#include "presentation/logic/PasteScriptRunner.h"
#include "store/CoreDataRepository.h"
#include "store/Utils.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

const QString EntityName = QStringLiteral("CClipboardItem");

// Entries awaiting their cloud deletion stay in the store with this flag, and every query here
// hides them.
Predicate notMarkedForDeletion() {
    return Predicate::compare(QStringLiteral("markedForDeletion"), Predicate::Op::Equal, false);
}

Predicate kindIs(CClipboardItemKind kind) {
    return Predicate::compare(QStringLiteral("kind"), Predicate::Op::Equal, clipboardItemKindRaw(kind));
}

QList<SortDescriptor> newestFirst() {
    return {SortDescriptor{QStringLiteral("date"), false}};
}

// Queues `work` on the main thread's event loop; safe to call from any thread.
void onMainThread(std::function<void()> work) {
    // Queued even when called on the main thread, so the work never runs inside the caller.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

} // namespace

ClipboardsPresenter::ClipboardsPresenter(ClipboardsPresenterView* view, QObject* viewLifetime,
                                         const PopupServices& services)
    : m_view(view), m_viewLifetime(viewLifetime), m_services(services), m_repository(services.repository) {}

ClipboardsPresenter::~ClipboardsPresenter() {
    Log::print(QStringLiteral("Release clipboards presenter"));
    if (m_fetchedResultsController) {
        // The delegate is cleared before the controller goes, so no callback reaches a presenter
        // being destroyed.
        m_fetchedResultsController->setDelegate(nullptr);
        m_fetchedResultsController.reset();
    }
}

ClipboardsPresenterView* ClipboardsPresenter::view() const {
    // The view is handed out only while its lifetime object exists; the QPointer turns null once
    // that object is destroyed.
    return m_viewLifetime ? m_view : nullptr;
}

void ClipboardsPresenter::setKind(CClipboardItemKind kind) {
    Log::print(QStringLiteral("set kind ") + clipboardItemKindName(kind));
    m_kind = kind;
    // The recent category also shows url entries, and every other category only its own kind. The
    // results have no limit, and the query runs only on fetch.
    Predicate predicate =
        kind == CClipboardItemKind::recent
            ? Predicate::andAll({notMarkedForDeletion(), Predicate::orAny({kindIs(CClipboardItemKind::recent),
                                                                           kindIs(CClipboardItemKind::url)})})
            : Predicate::andAll({notMarkedForDeletion(), kindIs(kind)});
    replaceController(FetchRequest{EntityName, std::move(predicate), newestFirst(), std::nullopt});
    // Any category other than recent is reported, so the owner can run its sync check.
    if (kind != CClipboardItemKind::recent) {
        Q_EMIT synchronisedCategoryChosen();
    }
}

void ClipboardsPresenter::search(const QString& text, bool includeProtected) {
    std::optional<int> limit;
    // Short search texts match many entries, so texts of fewer than shortSearchLength characters
    // get at most shortSearchLimit rows.
    if (Utils::characterCount(text, shortSearchLength) < shortSearchLength) {
        limit = shortSearchLimit;
    }
    QList<Predicate> conditions{Predicate::compare(QStringLiteral("stringValue"),
                                                   Predicate::Op::ContainsCaseDiacriticInsensitive, text),
                                notMarkedForDeletion()};
    if (!includeProtected) {
        conditions.append(Predicate::compare(QStringLiteral("kind"), Predicate::Op::NotEqual,
                                             clipboardItemKindRaw(CClipboardItemKind::protected_)));
    }
    replaceController(FetchRequest{EntityName, Predicate::andAll(conditions), newestFirst(), limit});
}

void ClipboardsPresenter::replaceController(FetchRequest request) {
    if (m_fetchedResultsController) {
        // The old controller is detached before it is replaced, so its callbacks no longer reach
        // this presenter.
        m_fetchedResultsController->setDelegate(nullptr);
    }
    m_fetchedResultsController =
        std::make_unique<FetchedResultsController>(std::move(request), m_repository.viewContext());
    m_fetchedResultsController->setDelegate(this);
}

void ClipboardsPresenter::fetch() {
    if (!m_fetchedResultsController) {
        return;
    }
    QString error;
    if (!m_fetchedResultsController->performFetch(&error)) {
        // The store's errors name tables and columns, never the values bound to a query.
        Log::print(error + QStringLiteral(", ") + QStringLiteral("{}"));
    }
}

int ClipboardsPresenter::numberOfClipboards() const {
    // Zero until a category or search has been chosen.
    return m_fetchedResultsController ? m_fetchedResultsController->numberOfObjects() : 0;
}

CClipboardItemPtr ClipboardsPresenter::clipboardAt(int row) const {
    if (!m_fetchedResultsController || row < 0) {
        return nullptr;
    }
    // The cast gives null for any object that is not an entry.
    return std::dynamic_pointer_cast<CClipboardItem>(m_fetchedResultsController->objectAt(row));
}

void ClipboardsPresenter::pasteClipboard(int row) {
    Pasteboard& pasteboard = m_services.pasteboard;
    // The pasteboard is cleared before the lookup, so a missing row or an entry without text
    // leaves it empty.
    pasteboard.clearContents();
    const CClipboardItemPtr item = clipboardAt(row);
    if (!item) {
        return;
    }
    // Protected entries go out marked as secrets, so that other clipboard tools do not keep them.
    const bool concealed = item->kind() == static_cast<int>(CClipboardItemKind::protected_);
    std::optional<QString> text;
    // A large text lives in a separate record; the entry's own string serves when the id or that
    // record is missing.
    if (item->hasLargeData()) {
        if (const std::optional<QString> id = item->id()) {
            if (const auto largeData = m_repository.findLargeData(*id)) {
                text = largeData->stringValue();
            }
        }
    }
    if (!text) {
        text = item->stringValue();
    }
    if (!text) {
        return;
    }
    pasteboard.setPlainText(*text, concealed);
    // The full text that went out, so that the intake does not take it in again.
    m_services.lastString.set(text);
    // The new date puts the entry at the top of the newest-first list once the save reports the
    // change.
    item->setDate(Clock::now());
    m_repository.saveContext();

    if (m_settings.getBool(UserPreferences::paste)) {
        PasteScriptRunner& runner = m_services.pasteScript;
        if (runner.isPasteScriptInstalled()) {
            runner.runPasteScript();
        }
    }
}

void ClipboardsPresenter::savePassword(const QString& password) {
    Pasteboard& pasteboard = m_services.pasteboard;
    pasteboard.clearContents();
    // Marked secret: neither our own intake nor other clipboard tools record the password as an
    // ordinary entry; it lives only among the protected entries.
    pasteboard.setPlainText(password, true);
    // The store saves from the pasteboard just filled, as a protected entry; the upload follows
    // only when saving gave an entry and the cloud setting is on.
    const CClipboardItemPtr item = m_repository.saveClipboard(pasteboard, CClipboardItemKind::protected_);
    if (!item || !m_settings.getBool(UserPreferences::icloud)) {
        return;
    }
    saveToCloud(item, QStringLiteral("Clipboard saved to CK"));
}

void ClipboardsPresenter::deleteClipboard(int row) {
    const CClipboardItemPtr item = clipboardAt(row);
    if (!item) {
        return;
    }
    const std::optional<CClipboardItemKind> kind = clipboardItemKindFromRaw(item->kind());
    // Without the cloud setting, for an unknown kind, or for a recent entry, the entry is deleted
    // locally at once.
    if (!m_settings.getBool(UserPreferences::icloud) || !kind || *kind == CClipboardItemKind::recent) {
        if (ManagedObjectContext* context = item->managedObjectContext()) {
            context->deleteObject(item);
        }
        m_repository.saveContext();
        return;
    }

    if (auto* v = view()) {
        v->startProgress();
    }
    // Hidden at once; removed from the store only once the cloud confirmed the deletion, so a
    // failed deletion is retried by the next sync run.
    item->setMarkedForDeletion(true);
    m_repository.saveContext();

    // The completion may come after the presenter is gone, so the presenter is held through a
    // QPointer, while the entry and the repository are captured directly.
    const QPointer<ClipboardsPresenter> self(this);
    CoreDataRepository* repository = &m_repository;
    const auto done = [self, item, repository](bool success) {
        Log::print(QStringLiteral("Clipboard deleted from iCloud ") +
                   (success ? QStringLiteral("true") : QStringLiteral("false")));
        if (success) {
            // The local deletion and the save are queued onto the main thread.
            onMainThread([item, repository] {
                if (ManagedObjectContext* context = item->managedObjectContext()) {
                    context->deleteObject(item);
                }
                repository->saveContext();
                Log::print(QStringLiteral("Clipboard deleted from local"));
            });
        }
        // The indicator stops whether or not the cloud confirmed the deletion.
        onMainThread([self] {
            if (self && self->view()) {
                self->view()->stopProgress();
            }
        });
    };
    m_services.cloud.remove(item, done);
}

void ClipboardsPresenter::moveToSnippets(int row) {
    move(row, CClipboardItemKind::snippet, QStringLiteral("Clipboard moved to snippets and saved to CK"));
}

void ClipboardsPresenter::moveToProtected(int row) {
    move(row, CClipboardItemKind::protected_, QStringLiteral("Clipboard moved to protected and saved to CK"));
}

void ClipboardsPresenter::move(int row, CClipboardItemKind kind, const QString& logLine) {
    const CClipboardItemPtr item = clipboardAt(row);
    if (!item) {
        return;
    }
    // The entry is moved locally first; the upload follows only with the cloud setting on.
    m_repository.moveClipboard(item, kind);
    if (!m_settings.getBool(UserPreferences::icloud)) {
        return;
    }
    saveToCloud(item, logLine);
}

// Uploads the entry with the busy indicator shown: started on the main queue, stopped there
// after the completion has logged its line, whatever the outcome.
void ClipboardsPresenter::saveToCloud(const CClipboardItemPtr& item, const QString& logLine) {
    // The start goes through the queue even on the main thread; as the stop is queued too, the
    // start always runs first, even when the completion runs at once.
    onMainQueue([](ClipboardsPresenter& self) {
        if (auto* v = self.view()) {
            v->startProgress();
        }
    });
    const QPointer<ClipboardsPresenter> self(this);
    const auto done = [self, logLine] {
        Log::print(logLine);
        onMainThread([self] {
            if (self && self->view()) {
                self->view()->stopProgress();
            }
        });
    };
    m_services.cloud.save(item, done);
}

void ClipboardsPresenter::openLink(int row) {
    const CClipboardItemPtr item = clipboardAt(row);
    // Nothing happens without a URL opener, or when the entry's text holds no link.
    if (!item || !m_urlOpener) {
        return;
    }
    if (const std::optional<QString> text = item->stringValue()) {
        if (const std::optional<QUrl> link = Utils::detectLink(*text)) {
            m_urlOpener(*link);
        }
    }
}

void ClipboardsPresenter::onMainQueue(std::function<void(ClipboardsPresenter&)> work) {
    const QPointer<ClipboardsPresenter> self(this);
    // The work is skipped if the presenter was destroyed before the queue reached it.
    onMainThread([self, work = std::move(work)] {
        if (self) {
            work(*self);
        }
    });
}

void ClipboardsPresenter::controllerWillChangeContent(FetchedResultsController*) {
    if (auto* v = view()) {
        v->beginUpdates();
    }
}

void ClipboardsPresenter::controllerDidChangeObject(FetchedResultsController*, const ManagedObjectPtr&,
                                                    std::optional<int> oldIndex, ResultsChangeType type,
                                                    std::optional<int> newIndex) {
    ClipboardsPresenterView* v = view();
    if (v == nullptr) {
        return;
    }
    switch (type) {
    case ResultsChangeType::Insert:
        if (newIndex) {
            v->insertRows({*newIndex});
            // After each insertion or removal the visible rows are refreshed, as the rows below it
            // have shifted by one.
            v->updateVisibleRows();
        }
        break;
    case ResultsChangeType::Delete:
        if (oldIndex) {
            v->removeRows({*oldIndex});
            v->updateVisibleRows();
        }
        break;
    // A move is a removal at the old index followed by an insertion at the new one.
    case ResultsChangeType::Move:
        if (oldIndex) {
            v->removeRows({*oldIndex});
            v->updateVisibleRows();
        }
        if (newIndex) {
            v->insertRows({*newIndex});
            v->updateVisibleRows();
        }
        break;
    case ResultsChangeType::Update:
        break; // the row shows its old content until it is filled again
    }
}

void ClipboardsPresenter::controllerDidAppendObjects(FetchedResultsController*, int count) {
    if (auto* v = view()) {
        // Appended objects become `count` new rows at the end of the list.
        v->appendRows(count);
    }
}

void ClipboardsPresenter::controllerDidChangeContent(FetchedResultsController*) {
    if (auto* v = view()) {
        v->endUpdates();
    }
}
