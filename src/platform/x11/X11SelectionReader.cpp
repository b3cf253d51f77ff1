#include "platform/x11/X11SelectionReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

struct Property {
    bool ok = false;
    xcb_atom_t type = XCB_ATOM_NONE;
    QByteArray data;
    qint64 bytesAfter = 0;
};

// Reads a property of our window and deletes it; in an incremental transfer the deletion
// is what asks the owner for the next piece. At most `limit` bytes are read: a longer
// value comes back with bytesAfter set (and is then left in place, as X does).
Property takeProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, qint64 limit) {
    const auto units = static_cast<uint32_t>(std::max<qint64>(limit, 0) / 4 + 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, units), nullptr);
    Property result;
    if (reply == nullptr) {
        return result;
    }
    result.ok = true;
    result.type = reply->type;
    result.data = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                             xcb_get_property_value_length(reply));
    result.bytesAfter = reply->bytes_after;
    std::free(reply);
    return result;
}

QString decodeText(xcb_atom_t target, QByteArray data) {
    // Some programs end their text with a NUL, as C strings do.
    while (data.endsWith('\0')) {
        data.chop(1);
    }
    return target == XCB_ATOM_STRING ? QString::fromLatin1(data) : QString::fromUtf8(data);
}

} // namespace

X11SelectionReader::X11SelectionReader(xcb_connection_t* connection, const X11SelectionAtoms& atoms,
                                       xcb_atom_t selection, qint64 sizeLimit, int deadlineMs,
                                       QObject* parent)
    : QObject(parent), m_connection(connection), m_atoms(atoms), m_selection(selection),
      m_sizeLimit(sizeLimit) {
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(deadlineMs);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        m_timedOut = true;
        finish();
    });
}

X11SelectionReader::~X11SelectionReader() {
    if (m_window != XCB_NONE) {
        xcb_destroy_window(m_connection, m_window);
        xcb_flush(m_connection);
    }
}

void X11SelectionReader::start() {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_window = xcb_generate_id(m_connection);
    // Property changes tell when the next piece of an incremental answer is there.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    m_deadline.start();
    request(Step::Targets, m_atoms.targets);
}

void X11SelectionReader::request(Step step, xcb_atom_t target) {
    m_step = step;
    m_target = target;
    m_incremental = false;
    m_buffer.clear();
    xcb_convert_selection(m_connection, m_window, m_selection, target, m_atoms.transfer, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
}

bool X11SelectionReader::handleEvent(const xcb_generic_event_t* event) {
    switch (event->response_type & 0x7f) {
    case XCB_SELECTION_NOTIFY: {
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        if (notify->requestor != m_window) {
            return false;
        }
        if (!isFinished() && !m_incremental && notify->target == m_target) {
            handleSelectionNotify(*notify);
        }
        return true;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notify->window != m_window) {
            return false;
        }
        // Our own deletions and the owner's first write of an answer are of no interest:
        // only new pieces of an incremental answer are.
        if (!isFinished() && m_incremental && notify->atom == m_atoms.transfer &&
            notify->state == XCB_PROPERTY_NEW_VALUE) {
            handlePropertyNotify(*notify);
        }
        return true;
    }
    default:
        return false;
    }
}

void X11SelectionReader::handleSelectionNotify(const xcb_selection_notify_event_t& event) {
    if (event.property == XCB_ATOM_NONE) {
        received(std::nullopt);
        return;
    }
    const Property property = takeProperty(m_connection, m_window, event.property, m_sizeLimit);
    if (!property.ok) {
        received(std::nullopt);
        return;
    }
    if (property.type == m_atoms.incr) {
        // The value is a lower bound of the size to come; taking it away asked for the first piece.
        m_incremental = true;
        quint32 announced = 0;
        if (property.data.size() >= 4) {
            std::memcpy(&announced, property.data.constData(), sizeof announced);
        }
        if (announced > m_sizeLimit) {
            tooLarge(announced);
        }
        return;
    }
    if (property.bytesAfter > 0 || property.data.size() > m_sizeLimit) {
        tooLarge(property.data.size() + property.bytesAfter);
        return;
    }
    received(property.data);
}

void X11SelectionReader::handlePropertyNotify(const xcb_property_notify_event_t& event) {
    Q_UNUSED(event)
    const Property piece =
        takeProperty(m_connection, m_window, m_atoms.transfer, m_sizeLimit - m_buffer.size());
    if (!piece.ok) {
        m_incremental = false;
        received(std::nullopt);
        return;
    }
    if (piece.data.isEmpty() && piece.bytesAfter == 0) {
        m_incremental = false; // an empty piece ends the answer
        received(m_buffer);
        return;
    }
    const qint64 size = m_buffer.size() + piece.data.size() + piece.bytesAfter;
    if (size > m_sizeLimit) {
        tooLarge(size);
        return;
    }
    m_buffer += piece.data;
}

void X11SelectionReader::tooLarge(qint64 size) {
    if (m_step == Step::Text) {
        m_oversizedText = size;
    }
    // Nothing after the text is worth waiting for without it; an oversized RTF form only
    // loses the RTF.
    finish();
}

void X11SelectionReader::received(const std::optional<QByteArray>& data) {
    switch (m_step) {
    case Step::Targets:
        if (data) {
            std::vector<xcb_atom_t> targets(static_cast<size_t>(data->size()) / sizeof(xcb_atom_t));
            std::memcpy(targets.data(), data->constData(), targets.size() * sizeof(xcb_atom_t));
            m_targets = std::move(targets);
            for (const xcb_atom_t hint : m_atoms.passwordManagerHints) {
                if (offers(hint)) {
                    request(Step::Hint, hint);
                    return;
                }
            }
            m_textCandidates = {m_atoms.utf8String, m_atoms.textPlainUtf8, m_atoms.textPlain,
                                XCB_ATOM_STRING};
        } else {
            // An owner without a list of targets: ask for the usual text forms blindly.
            m_textCandidates = {m_atoms.utf8String, XCB_ATOM_STRING};
        }
        requestText();
        return;
    case Step::Hint:
        m_contents.concealed = data && data->trimmed() == QByteArrayLiteral("secret");
        m_textCandidates = {m_atoms.utf8String, m_atoms.textPlainUtf8, m_atoms.textPlain, XCB_ATOM_STRING};
        requestText();
        return;
    case Step::Text:
        if (!data) {
            requestText(); // refused: the next form of text, if any
            return;
        }
        m_contents.text = decodeText(m_target, *data);
        // The rich form is only worth asking for when the text came, and never for a secret.
        if (!m_contents.concealed && m_targets) {
            for (const xcb_atom_t rtf : m_atoms.rtfTypes) {
                if (offers(rtf)) {
                    request(Step::Rtf, rtf);
                    return;
                }
            }
        }
        finish();
        return;
    case Step::Rtf:
        if (data && !data->isEmpty()) {
            m_contents.rtf = QString::fromUtf8(*data);
        }
        finish();
        return;
    case Step::Done:
        return;
    }
}

void X11SelectionReader::requestText() {
    while (!m_textCandidates.empty()) {
        const xcb_atom_t target = m_textCandidates.front();
        m_textCandidates.erase(m_textCandidates.begin());
        if (offers(target)) {
            request(Step::Text, target);
            return;
        }
    }
    finish();
}

bool X11SelectionReader::offers(xcb_atom_t target) const {
    if (target == XCB_ATOM_NONE) {
        return false;
    }
    return !m_targets || std::find(m_targets->begin(), m_targets->end(), target) != m_targets->end();
}

void X11SelectionReader::finish() {
    if (m_step == Step::Done) {
        return;
    }
    m_step = Step::Done;
    m_incremental = false;
    m_deadline.stop();
    Q_EMIT finished();
}
