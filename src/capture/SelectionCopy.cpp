/*
 * Reports a copy when the selection announces new contents, once its plain text is non-empty and
 * neither equal nor canonically equal to the last string taken in; stop disconnects and silences
 * it.
 */
#include "capture/SelectionCopy.h"

#include "platform/Pasteboard.h"
#include "store/Utils.h"

SelectionCopy::SelectionCopy(Pasteboard& pasteboard, LastStringSource lastString, QObject* parent)
    : QObject(parent), m_pasteboard(&pasteboard), m_lastString(std::move(lastString)) {
    connect(&pasteboard, &Pasteboard::contentsChanged, this, &SelectionCopy::selectionChanged);
}

void SelectionCopy::stop() {
    // The flag keeps selectionChanged silent even when it is called directly as a slot after
    // stopping.
    m_stopped = true;
    if (m_pasteboard) {
        disconnect(m_pasteboard, nullptr, this, nullptr);
    }
}

void SelectionCopy::selectionChanged() {
    if (m_stopped || !m_pasteboard) {
        return;
    }
    const std::optional<QString> text = m_pasteboard->plainText();
    if (!text || text->isEmpty()) {
        return;
    }
    const std::optional<QString> lastString = m_lastString ? m_lastString() : std::nullopt;
    if (lastString && (*lastString == *text || Utils::canonicallyEqual(*lastString, *text))) {
        return;
    }
    notifyCopy();
}
