/*
 * Puts HistoryCommands and RecordingPause on the session bus. Each scriptable slot resolves the
 * category name, calls the matching command and turns its entries into a{sv} maps. A refused call
 * becomes a D-Bus error reply in place of its return value. Requests for the popup and finished
 * copies are only re-emitted as Qt signals, for the application to act on. After construction,
 * registerOn puts the object at its path.
 */
#include "cli/HistoryBusService.h"

#include "capture/RecordingPause.h"
#include "cli/CommandBus.h"

#include <QDBusMetaType>

namespace {

template <typename T> const HistoryCommands::Error* errorOf(const HistoryCommands::Result<T>& result) {
    return std::get_if<HistoryCommands::Error>(&result);
}

} // namespace

HistoryBusService::HistoryBusService(HistoryCommands& commands, RecordingPause& pause, QObject* parent)
    : QObject(parent), m_commands(commands), m_pause(pause) {
    // Lets QtDBus marshal the results of List and Search as aa{sv}.
    qDBusRegisterMetaType<QList<QVariantMap>>();
    // Forwards each pause change straight to the bus signal, so clients hear of a change whoever
    // made it.
    connect(&m_pause, &RecordingPause::pausedChanged, this, &HistoryBusService::PausedChanged);
}

bool HistoryBusService::registerOn(QDBusConnection bus) {
    // Only members marked Q_SCRIPTABLE are exported, so showRequested and the other application
    // signals stay off the bus.
    return bus.registerObject(QString::fromLatin1(CommandBus::path), this,
                              QDBusConnection::ExportScriptableSlots |
                                  QDBusConnection::ExportScriptableSignals |
                                  QDBusConnection::ExportScriptableProperties);
}

bool HistoryBusService::isPaused() const {
    return m_pause.isPaused();
}

void HistoryBusService::Show() {
    Q_EMIT showRequested();
}

void HistoryBusService::Hide() {
    Q_EMIT hideRequested();
}

void HistoryBusService::Toggle() {
    Q_EMIT toggleRequested();
}

QList<QVariantMap> HistoryBusService::List(const QString& categoryName, int limit) {
    QList<QVariantMap> maps;
    const std::optional<HistoryCommands::Category> chosen = category(categoryName);
    // category() has already produced the error reply, and the empty list is all a direct C++
    // caller gets.
    if (!chosen) {
        return maps;
    }
    const auto result = m_commands.list(*chosen, limit);
    if (const HistoryCommands::Error* error = errorOf(result)) {
        replyError(*error);
        return maps;
    }
    for (const HistoryCommands::Entry& entry : std::get<QList<HistoryCommands::Entry>>(result)) {
        maps.append(toMap(entry));
    }
    return maps;
}

QVariantMap HistoryBusService::Get(const QString& categoryName, int index) {
    const std::optional<HistoryCommands::Category> chosen = category(categoryName);
    if (!chosen) {
        return {};
    }
    const auto result = m_commands.get(*chosen, index);
    if (const HistoryCommands::Error* error = errorOf(result)) {
        replyError(*error);
        return {};
    }
    return toMap(std::get<HistoryCommands::Entry>(result));
}

QList<QVariantMap> HistoryBusService::Search(const QString& text, int limit) {
    QList<QVariantMap> maps;
    const auto result = m_commands.search(text, limit);
    if (const HistoryCommands::Error* error = errorOf(result)) {
        replyError(*error);
        return maps;
    }
    for (const HistoryCommands::Entry& entry : std::get<QList<HistoryCommands::Entry>>(result)) {
        maps.append(toMap(entry));
    }
    return maps;
}

void HistoryBusService::Add(const QString& text) {
    const auto result = m_commands.add(text);
    if (const HistoryCommands::Error* error = errorOf(result)) {
        replyError(*error);
    }
}

void HistoryBusService::Copy(const QString& categoryName, int index) {
    const std::optional<HistoryCommands::Category> chosen = category(categoryName);
    if (!chosen) {
        return;
    }
    const auto result = m_commands.copy(*chosen, index);
    if (const HistoryCommands::Error* error = errorOf(result)) {
        replyError(*error);
        return;
    }
    Q_EMIT textCopied(std::get<QString>(result));
}

void HistoryBusService::Delete(const QString& categoryName, int index) {
    const std::optional<HistoryCommands::Category> chosen = category(categoryName);
    if (!chosen) {
        return;
    }
    const auto result = m_commands.remove(*chosen, index);
    if (const HistoryCommands::Error* error = errorOf(result)) {
        replyError(*error);
    }
}

int HistoryBusService::Count(const QString& categoryName) {
    const std::optional<HistoryCommands::Category> chosen = category(categoryName);
    // An unknown name answers a bus caller with an error and a direct caller with 0.
    return chosen ? m_commands.count(*chosen) : 0;
}

void HistoryBusService::Pause() {
    m_pause.setPaused(true);
}

void HistoryBusService::Resume() {
    m_pause.setPaused(false);
}

std::optional<HistoryCommands::Category> HistoryBusService::category(const QString& name) {
    const std::optional<HistoryCommands::Category> found = HistoryCommands::categoryFromName(name);
    if (!found) {
        replyError({HistoryCommands::Error::Code::InvalidArgument,
                    QStringLiteral("unknown category \"%1\" (recent, links, snippets or mobile)").arg(name)});
    }
    return found;
}

void HistoryBusService::replyError(const HistoryCommands::Error& error) {
    // Outside a bus call there is no message to answer, so a direct caller only sees the empty
    // result.
    if (!calledFromDBus()) {
        return;
    }
    // Preset so that a code the switch does not list still maps to a named error.
    const char* name = CommandBus::invalidArgumentError;
    switch (error.code) {
    case HistoryCommands::Error::Code::InvalidArgument:
        name = CommandBus::invalidArgumentError;
        break;
    case HistoryCommands::Error::Code::NoSuchEntry:
        name = CommandBus::noSuchEntryError;
        break;
    case HistoryCommands::Error::Code::InvalidText:
        name = CommandBus::invalidTextError;
        break;
    case HistoryCommands::Error::Code::Unavailable:
        name = CommandBus::unavailableError;
        break;
    }
    // Once an error reply is sent, QtDBus drops the slot's own return value.
    sendErrorReply(QString::fromLatin1(name), error.message);
}

QVariantMap HistoryBusService::toMap(const HistoryCommands::Entry& entry) {
    QVariantMap map;
    map.insert(QStringLiteral("index"), entry.index);
    map.insert(QStringLiteral("category"), HistoryCommands::categoryName(entry.category));
    // Local time with its offset from UTC ("Z" at UTC), so that the date is complete.
    const QDateTime local = entry.date.toLocalTime();
    // With a fixed offset, ISODate writes it out, for example "+02:00" two hours east of UTC.
    map.insert(QStringLiteral("date"), local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate));
    // A list carries the stored preview under its own key, so clients can tell it is not the whole
    // text. The "length" key still counts the whole text.
    map.insert(entry.isPreview ? QStringLiteral("preview") : QStringLiteral("text"), entry.text);
    map.insert(QStringLiteral("length"), entry.length);
    return map;
}
