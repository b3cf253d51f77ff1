/*
 * Filters each reported copy in a fixed order and stores what passes. The last text is recorded
 * before the secret and ignored-application checks, so a skipped text is not examined again. An
 * equal text already in the repository only gets a new date.
 */
#include "capture/ClipboardIntake.h"

#include "capture/LastClipboardText.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Pasteboard.h"
#include "store/CoreDataRepository.h"
#include "store/Utils.h"

ClipboardIntake::ClipboardIntake(Pasteboard& pasteboard, CoreDataRepository& repository,
                                 LastClipboardText& lastString)
    : m_pasteboard(pasteboard), m_repository(repository), m_lastString(lastString) {}

void ClipboardIntake::clipboardDidChange() {
    Log::print(QStringLiteral("New clipboard detected"));
    const std::optional<QString> text = m_pasteboard.plainText();
    if (!text) {
        return;
    }
    const std::optional<QString>& lastString = m_lastString.value();
    // Equal, or canonically equal by Utils, to the last text: already handled, and nothing
    // changes.
    if (lastString && (*lastString == *text || Utils::canonicallyEqual(*lastString, *text))) {
        return;
    }
    // An empty text returns without replacing the last text, so the previous one still suppresses
    // its own repeat.
    if (text->isEmpty()) {
        return;
    }
    m_lastString.set(text);

    // A password manager asked clipboard tools not to record this. It is still remembered
    // as the last text (in memory only), so that it is not looked at again on every poll.
    if (m_pasteboard.isConcealed()) {
        Log::print(QStringLiteral("Clipboard marked as secret by a password manager: not recorded"));
        return;
    }
    if (isFromIgnoredApplication(m_pasteboard.ownerApplication())) {
        Log::print(QStringLiteral("Clipboard copied from an ignored application: not recorded"));
        return;
    }

    // The same text is already stored: only its date moves to now and is saved at once, and no
    // duplicate entry is made.
    if (const CClipboardItemPtr existing = m_repository.findClipboard(*text)) {
        existing->setDate(Clock::now());
        m_repository.saveContext();
        return;
    }
    m_repository.saveClipboard(m_pasteboard, CClipboardItemKind::recent);
}

bool ClipboardIntake::isFromIgnoredApplication(const QStringList& owner) const {
    // An empty owner list never matches; one matching name out of several is enough.
    for (const QString& name : owner) {
        if (m_ignoredApplications.contains(name, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}
