#pragma once

#include "preferences/VLPreferences.h"
#include "presentation/logic/ClipboardsPresenterView.h"
#include "presentation/logic/PopupServices.h"
#include "store/CClipboardItem.h"
#include "store/CClipboardItemKind.h"
#include "store/FetchedResultsController.h"
#include "store/ManagedObjectContext.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

// The logic behind the history list: one live query for the chosen category or search text,
// its changes turned into row insertions and removals on the view, and the actions on a row
// (paste, delete, move to the snippets or the protected entries, open its link, save a
// generated password).
//
// The list view owns its presenter; the presenter holds the view weakly, through
// `viewLifetime`, and skips view calls once the view is gone. It tells whoever listens when
// the user chooses a synchronised category (the application then syncs, at most hourly).
class ClipboardsPresenter final : public QObject, public FetchedResultsControllerDelegate {
    Q_OBJECT
public:
    using UrlOpener = std::function<void(const QUrl&)>;

    ClipboardsPresenter(ClipboardsPresenterView* view, QObject* viewLifetime, const PopupServices& services);
    ~ClipboardsPresenter() override;

    // Texts shorter than this search only the newest `shortSearchLimit` matches.
    static constexpr int shortSearchLength = 3;
    static constexpr int shortSearchLimit = 30;

    CClipboardItemKind kind() const { return m_kind; }
    FetchedResultsController* fetchedResultsController() const { return m_fetchedResultsController.get(); }
    UserSettings& settings() { return m_settings; }
    AppStatusStore& appDefaults() { return m_appDefaults; }

    // Chooses a category and builds its live query (not fetched yet).
    void setKind(CClipboardItemKind kind);
    // Builds the live query of a search over every category; `kind` stays. Entries marked for
    // deletion never match; protected entries match only when `includeProtected` is true
    // (the list passes false while the protected entries are locked).
    void search(const QString& text, bool includeProtected = true);
    void fetch();

    int numberOfClipboards() const;
    CClipboardItemPtr clipboardAt(int row) const;

    void pasteClipboard(int row);
    void savePassword(const QString& password);
    void deleteClipboard(int row);
    void moveToSnippets(int row);
    void moveToProtected(int row);
    void openLink(int row);

    // How links are opened (the list view installs the desktop's URL handler).
    void setUrlOpener(UrlOpener opener) { m_urlOpener = std::move(opener); }

    void controllerWillChangeContent(FetchedResultsController* controller) override;
    void controllerDidChangeObject(FetchedResultsController* controller, const ManagedObjectPtr& object,
                                   std::optional<int> oldIndex, ResultsChangeType type,
                                   std::optional<int> newIndex) override;
    void controllerDidChangeContent(FetchedResultsController* controller) override;
    void controllerDidAppendObjects(FetchedResultsController* controller, int count) override;

Q_SIGNALS:
    // A category other than recent was chosen: its entries are the synchronised ones.
    void synchronisedCategoryChosen();

private:
    ClipboardsPresenterView* view() const;
    void replaceController(FetchRequest request);
    void move(int row, CClipboardItemKind kind, const QString& logLine);
    void saveToCloud(const CClipboardItemPtr& item, const QString& logLine);
    // Runs `work` on the view later, on the main thread, if the presenter is still there.
    void onMainQueue(std::function<void(ClipboardsPresenter&)> work);

    ClipboardsPresenterView* m_view;
    QPointer<QObject> m_viewLifetime;
    PopupServices m_services;
    CoreDataRepository& m_repository;
    std::unique_ptr<FetchedResultsController> m_fetchedResultsController;
    UserSettings m_settings;
    AppStatusStore m_appDefaults;
    CClipboardItemKind m_kind = CClipboardItemKind::recent;
    UrlOpener m_urlOpener;
};
