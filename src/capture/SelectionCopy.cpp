#include "capture/SelectionCopy.h"

#include "platform/Pasteboard.h"
#include "store/Utils.h"

SelectionCopy::SelectionCopy(Pasteboard& pasteboard, LastStringSource lastString, QObject* parent)
    : QObject(parent), m_pasteboard(pasteboard), m_lastString(std::move(lastString)) {}

void SelectionCopy::selectionChanged() {
    if (m_stopped) {
        return;
    }
    const std::optional<QString> text = m_pasteboard.plainText();
    if (!text || text->isEmpty()) {
        return;
    }
    const std::optional<QString> lastString = m_lastString ? m_lastString() : std::nullopt;
    if (lastString && (*lastString == *text || Utils::canonicallyEqual(*lastString, *text))) {
        return;
    }
    notifyCopy();
}
