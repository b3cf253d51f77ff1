#pragma once

#include "capture/CopyProtocol.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class Pasteboard;

// Reports a copy when the clipboard itself announces new contents, as a Wayland
// compositor's data-control protocol does for every selection: no timer, no delay. The
// owner connects the clipboard's change notification to selectionChanged(). The check is
// the polling detector's: a non-empty text that differs from the last text taken in.
class SelectionCopy final : public QObject, public CopyProtocol {
    Q_OBJECT
public:
    using LastStringSource = std::function<std::optional<QString>()>;

    SelectionCopy(Pasteboard& pasteboard, LastStringSource lastString, QObject* parent = nullptr);

    void stop() override { m_stopped = true; }

public Q_SLOTS:
    void selectionChanged();

private:
    Pasteboard& m_pasteboard;
    LastStringSource m_lastString;
    bool m_stopped = false;
};
