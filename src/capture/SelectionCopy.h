#pragma once

#include "capture/CopyProtocol.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class Pasteboard;

// Reports a copy each time a selection announces that it has read new contents of another
// program: no timer, no delay. It serves where the platform announces every copy itself
// (a Wayland compositor's data-control protocol) and for the mouse selection, which the
// platform reads once it has settled, so that a selection dragged across a text is
// reported once. The check is the polling detector's: a non-empty text that differs from
// the last text taken in.
class SelectionCopy final : public QObject, public CopyProtocol {
    Q_OBJECT
public:
    using LastStringSource = std::function<std::optional<QString>()>;

    // Listens to the selection's announcements; the selection must outlive the detector.
    SelectionCopy(Pasteboard& pasteboard, LastStringSource lastString, QObject* parent = nullptr);

    void stop() override;

public Q_SLOTS:
    void selectionChanged();

private:
    QPointer<Pasteboard> m_pasteboard;
    LastStringSource m_lastString;
    bool m_stopped = false;
};
