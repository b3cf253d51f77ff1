#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class CoreDataRepository;
class Pasteboard;

// Turns the text on the clipboard into a history entry when the copy detector reports a
// copy: ignores what is absent, empty, already taken in or marked secret by a password
// manager or copied from an application the user excluded; refreshes the date of an entry
// that holds the same text; otherwise creates a new entry (recent, or url when the text
// holds a link; large texts split off).
class ClipboardIntake final {
public:
    struct LastString {
        std::function<std::optional<QString>()> get;
        std::function<void(const std::optional<QString>&)> set;
    };

    // Defaults: the general pasteboard, the shared repository, the application object's lastString.
    explicit ClipboardIntake(Pasteboard* pasteboard = nullptr, CoreDataRepository* repository = nullptr,
                             LastString lastString = {});

    void clipboardDidChange();

    // Applications whose copies are not taken in, by any of the names the clipboard gives
    // for its owner (compared without regard to case).
    void setIgnoredApplications(const QStringList& names) { m_ignoredApplications = names; }

private:
    Pasteboard* m_pasteboard;
    CoreDataRepository* m_repository;
    bool isFromIgnoredApplication(const QStringList& owner) const;

    LastString m_lastString;
    QStringList m_ignoredApplications;
};
