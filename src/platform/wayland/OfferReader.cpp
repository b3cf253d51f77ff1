#include "platform/wayland/OfferReader.h"

#include "platform/Log.h"
#include "platform/wayland/DataControlOffer.h"
#include "platform/wayland/PipeReader.h"

namespace {
// The hint's value is one short word.
constexpr qint64 kMaxHintBytes = 64;
} // namespace

OfferReader::OfferReader(std::shared_ptr<DataControlOffer> offer, Limits limits, QObject* parent)
    : QObject(parent), m_offer(std::move(offer)), m_limits(limits) {}

const QList<QByteArray>& OfferReader::textTypes() {
    // Without a charset, text/plain is UTF-8 on Wayland, as toolkits write it.
    static const QList<QByteArray> types = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING"};
    return types;
}

const QList<QByteArray>& OfferReader::hintTypes() {
    static const QList<QByteArray> types = {"x-kde-passwordManagerHint", "text/x-kde-passwordManagerHint"};
    return types;
}

const QList<QByteArray>& OfferReader::rtfTypes() {
    static const QList<QByteArray> types = {"text/rtf", "application/rtf", "text/richtext"};
    return types;
}

QByteArray OfferReader::firstOffered(const QList<QByteArray>& types) const {
    for (const QByteArray& type : types) {
        if (m_offer->offers(type)) {
            return type;
        }
    }
    return {};
}

void OfferReader::start() {
    next();
}

void OfferReader::next() {
    while (m_step != Step::Done) {
        QByteArray type;
        qint64 limit = m_limits.maxBytes;
        switch (m_step) {
        case Step::Hint:
            type = firstOffered(hintTypes());
            limit = kMaxHintBytes;
            break;
        case Step::Text:
            type = firstOffered(textTypes());
            break;
        case Step::Rtf:
            type = firstOffered(rtfTypes());
            break;
        case Step::Done:
            break;
        }
        if (type.isEmpty()) {
            m_step = static_cast<Step>(static_cast<int>(m_step) + 1);
            continue;
        }
        const int fd = m_offer->receive(type);
        if (fd < 0) {
            Log::print(QStringLiteral("Cannot read the clipboard: no pipe"));
            break;
        }
        m_reader = new PipeReader(fd, limit, m_limits.timeoutMs, this);
        connect(m_reader, &PipeReader::finished, this, &OfferReader::readFinished);
        return;
    }
    m_step = Step::Done;
    // The offer is no longer needed; releasing it now lets it go before its connection
    // even when this reader is deleted late.
    m_offer.reset();
    // Emitted from the event loop, never from inside start(), so that the owner has
    // finished setting the reader up.
    QMetaObject::invokeMethod(this, &OfferReader::finished, Qt::QueuedConnection);
}

void OfferReader::readFinished() {
    PipeReader* reader = m_reader;
    m_reader = nullptr;
    reader->deleteLater();
    const PipeReader::Result result = reader->result();
    if (result == PipeReader::Result::Complete) {
        const QByteArray& data = reader->data();
        switch (m_step) {
        case Step::Hint:
            if (data.trimmed() == "secret") {
                // Neither text is read: the secret never enters this process.
                m_contents.concealed = true;
                m_step = Step::Done;
                next();
                return;
            }
            break;
        case Step::Text:
            m_contents.text = QString::fromUtf8(data);
            break;
        case Step::Rtf:
            if (!data.isEmpty()) {
                m_contents.rtf = QString::fromUtf8(data);
            }
            break;
        case Step::Done:
            break;
        }
        m_step = static_cast<Step>(static_cast<int>(m_step) + 1);
        next();
        return;
    }
    if (result == PipeReader::Result::TooLarge && m_step == Step::Hint) {
        // A hint longer than one word is no hint.
        m_step = Step::Text;
        next();
        return;
    }
    if (result == PipeReader::Result::TooLarge) {
        // Without its text the copy is not taken in, so the RTF is not worth reading.
        Log::print(
            QStringLiteral("Clipboard contents larger than %1 MB: not read").arg(m_limits.maxBytes >> 20));
        m_step = Step::Done;
        next();
        return;
    }
    Log::print(result == PipeReader::Result::TimedOut
                   ? QStringLiteral("Clipboard owner stopped sending its data: clipboard not read")
                   : QStringLiteral("Cannot read the clipboard from its owner"));
    m_step = Step::Done;
    next();
}
