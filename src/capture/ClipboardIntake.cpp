#include "capture/ClipboardIntake.h"

#include "app/AppShell.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Pasteboard.h"
#include "store/CoreDataRepository.h"
#include "store/Utils.h"

ClipboardIntake::ClipboardIntake(Pasteboard* pasteboard, CoreDataRepository* repository,
                                 LastString lastString)
    : m_pasteboard(pasteboard), m_repository(repository), m_lastString(std::move(lastString)) {
    if (!m_lastString.get) {
        m_lastString.get = [] {
            return AppShell::shared() ? AppShell::shared()->lastString() : std::nullopt;
        };
    }
    if (!m_lastString.set) {
        m_lastString.set = [](const std::optional<QString>& text) {
            if (AppShell::shared()) {
                AppShell::shared()->setLastString(text);
            }
        };
    }
}

void ClipboardIntake::clipboardDidChange() {
    Log::print(QStringLiteral("New clipboard detected"));
    Pasteboard* pasteboard = m_pasteboard != nullptr ? m_pasteboard : Pasteboard::general();
    if (pasteboard == nullptr) {
        return;
    }
    const std::optional<QString> text = pasteboard->plainText();
    if (!text) {
        return;
    }
    const std::optional<QString> lastString = m_lastString.get();
    if (lastString && (*lastString == *text || Utils::canonicallyEqual(*lastString, *text))) {
        return;
    }
    if (text->isEmpty()) {
        return;
    }
    m_lastString.set(text);

    // A password manager asked clipboard tools not to record this. It is still remembered
    // as the last text (in memory only), so that it is not looked at again on every poll.
    if (pasteboard->isConcealed()) {
        Log::print(QStringLiteral("Clipboard marked as secret by a password manager: not recorded"));
        return;
    }
    if (isFromIgnoredApplication(pasteboard->ownerApplication())) {
        Log::print(QStringLiteral("Clipboard copied from an ignored application: not recorded"));
        return;
    }

    CoreDataRepository& repository = m_repository != nullptr ? *m_repository : CoreDataRepository::shared();
    if (const CClipboardItemPtr existing = repository.findClipboard(*text)) {
        existing->setDate(Clock::now());
        repository.saveContext();
        return;
    }
    repository.saveClipboard(*pasteboard, CClipboardItemKind::recent);
}

bool ClipboardIntake::isFromIgnoredApplication(const QStringList& owner) const {
    for (const QString& name : owner) {
        if (m_ignoredApplications.contains(name, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}
