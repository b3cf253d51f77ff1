#pragma once

#include <QStringList>

class CoreDataRepository;
class LastClipboardText;
class Pasteboard;

// Turns the text on the clipboard into a history entry when the copy detector reports a
// copy: ignores what is absent, empty, already taken in or marked secret by a password
// manager or copied from an application the user excluded; refreshes the date of an entry
// that holds the same text; otherwise creates a new entry (recent, or url when the text
// holds a link; large texts split off).
class ClipboardIntake final {
public:
    ClipboardIntake(Pasteboard& pasteboard, CoreDataRepository& repository, LastClipboardText& lastString);

    void clipboardDidChange();

    // Applications whose copies are not taken in, by any of the names the clipboard gives
    // for its owner (compared without regard to case).
    void setIgnoredApplications(const QStringList& names) { m_ignoredApplications = names; }

private:
    bool isFromIgnoredApplication(const QStringList& owner) const;

    Pasteboard& m_pasteboard;
    CoreDataRepository& m_repository;
    LastClipboardText& m_lastString;
    QStringList m_ignoredApplications;
};
