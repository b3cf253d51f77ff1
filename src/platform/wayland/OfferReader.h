#pragma once

#include "platform/wayland/ClipboardContents.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <memory>

class DataControlOffer;
class PipeReader;

// Reads what zeraz needs from one clipboard offer, one type after another: the password
// manager's hint first (a secret ends it there), then the best plain-text type, then RTF.
// Every read is bounded in size and in silence (PipeReader); an owner that stalls ends the
// whole read with what was read so far. Emits finished() once; nothing here waits.
class OfferReader final : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxBytes;
        int timeoutMs;
    };

    OfferReader(std::shared_ptr<DataControlOffer> offer, Limits limits, QObject* parent = nullptr);

    // Plain-text types in order of preference, password-manager hints, RTF types.
    static const QList<QByteArray>& textTypes();
    static const QList<QByteArray>& hintTypes();
    static const QList<QByteArray>& rtfTypes();

    void start();
    const ClipboardContents& contents() const { return m_contents; }

Q_SIGNALS:
    void finished();

private:
    enum class Step { Hint, Text, Rtf, Done };

    void next();
    void readFinished();
    // The first of `types` that the offer has; empty when it has none.
    QByteArray firstOffered(const QList<QByteArray>& types) const;

    std::shared_ptr<DataControlOffer> m_offer;
    Limits m_limits;
    Step m_step = Step::Hint;
    PipeReader* m_reader = nullptr;
    ClipboardContents m_contents;
};
