#include "platform/x11/X11Pasteboard.h"

#include "platform/Log.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11OwnerApplication.h"
#include "platform/x11/X11SelectionReader.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>

#include <xcb/xfixes.h>

#include <cstdlib>

namespace {

// The mouse selection is read once it has not changed for this long...
constexpr int kSettleMs = 200;
// ...and no mouse button is held; while one is, the pointer is looked at this often.
constexpr int kButtonPollMs = 50;

const QByteArray kSecret = QByteArrayLiteral("secret");

bool isButtonHeld(xcb_connection_t* c) {
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(c, xcb_query_pointer(c, X11Connection::rootWindow()), nullptr);
    const bool held = reply != nullptr && (reply->mask & XCB_BUTTON_MASK_1) != 0;
    std::free(reply);
    return held;
}

} // namespace

X11Pasteboard::X11Pasteboard(Selection selection, QObject* parent)
    : Pasteboard(parent), m_selection(selection), m_connection(X11Connection::connection()) {
    m_settle.setSingleShot(true);
    connect(&m_settle, &QTimer::timeout, this, &X11Pasteboard::readWhenSettled);
    if (m_connection == nullptr) {
        return;
    }
    m_atoms = X11SelectionAtoms::intern(m_connection);
    m_selectionAtom = selection == Selection::Clipboard ? m_atoms.clipboard : xcb_atom_t{XCB_ATOM_PRIMARY};
    // Qt has agreed on an XFixes version with the server already (it watches the
    // selections itself), which selection input needs.
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
    if (xfixes == nullptr || !xfixes->present) {
        Log::print(QStringLiteral("The X server offers no XFixes: clipboard changes cannot be seen"));
        return;
    }
    m_xfixesEvent = xfixes->first_event;
    m_window = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, X11Connection::rootWindow(), 0, 0, 1, 1,
                      0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_xfixes_select_selection_input(m_connection, m_window, m_selectionAtom,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(m_connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
    // What the selection holds now, at once: there is nothing to let settle.
    readCurrentOwner();
}

X11Pasteboard::~X11Pasteboard() {
    m_reader.reset();
    if (m_window != XCB_NONE) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        xcb_destroy_window(m_connection, m_window);
        xcb_flush(m_connection);
    }
}

bool X11Pasteboard::isReading() const {
    return (m_reader && !m_reader->isFinished()) || m_settle.isActive();
}

bool X11Pasteboard::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) {
    Q_UNUSED(result)
    if (eventType != "xcb_generic_event_t" || message == nullptr || m_window == XCB_NONE) {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) == m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (notify->window != m_window) {
            return false; // Qt's own clipboard watch, or the other selection's
        }
        ownerChanged();
        return true;
    }
    return m_reader && m_reader->handleEvent(event);
}

void X11Pasteboard::ownerChanged() {
    if (m_selection == Selection::Mouse) {
        m_reader.reset(); // out of date: the selection is still changing
        m_settle.start(kSettleMs);
        return;
    }
    readCurrentOwner();
}

void X11Pasteboard::readWhenSettled() {
    if (isButtonHeld(m_connection)) {
        m_settle.start(kButtonPollMs);
        return;
    }
    readCurrentOwner();
}

// Asks the server who owns the selection now instead of trusting the notification: a
// burst of changes (clearing and writing, say) then costs at most one read.
void X11Pasteboard::readCurrentOwner() {
    m_reader.reset();
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_selectionAtom), nullptr);
    const xcb_window_t owner = reply != nullptr ? reply->owner : XCB_NONE;
    std::free(reply);
    if (owner == XCB_NONE) {
        // The owner cleared the selection or went away: nothing is on it any more.
        setContents(std::nullopt, std::nullopt, false, {});
        Q_EMIT contentsChanged();
        return;
    }
    if (isOwnWindow(owner)) {
        return; // our own write, which the accessors show already
    }
    ++m_fetchCount;
    m_reader = std::make_unique<X11SelectionReader>(m_connection, m_atoms, m_selectionAtom, m_sizeLimit,
                                                    readDeadlineMs);
    connect(m_reader.get(), &X11SelectionReader::finished, this, &X11Pasteboard::readFinished);
    m_reader->start();
    // Looked up while the owner prepares its answer.
    m_readingOwner = X11OwnerApplication::namesOf(m_connection, m_atoms, owner);
}

void X11Pasteboard::readFinished() {
    // The reader may be in the middle of handling an event: it goes when that is done.
    X11SelectionReader* reader = m_reader.release();
    if (reader == nullptr) {
        return;
    }
    reader->deleteLater();
    const QString what =
        m_selection == Selection::Clipboard ? QStringLiteral("Clipboard") : QStringLiteral("Mouse selection");
    if (reader->timedOut()) {
        Log::print(what + QStringLiteral(" owner did not answer within %1 s").arg(readDeadlineMs / 1000));
    }
    if (const std::optional<qint64> size = reader->oversizedText()) {
        Log::print(what + QStringLiteral(" text of %1 bytes is over the size limit: not read").arg(*size));
    }
    const X11SelectionReader::Contents& contents = reader->contents();
    setContents(contents.text, contents.rtf, contents.concealed, m_readingOwner);
    Q_EMIT contentsChanged();
}

void X11Pasteboard::setContents(std::optional<QString> text, std::optional<QString> rtf, bool concealed,
                                QStringList owner) {
    m_text = std::move(text);
    m_rtf = std::move(rtf);
    m_concealed = concealed;
    m_owner = std::move(owner);
}

// Windows of one X client share the base of their resource identifiers.
bool X11Pasteboard::isOwnWindow(xcb_window_t window) const {
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    return (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

void X11Pasteboard::clearContents() {
    m_reader.reset();
    m_settle.stop();
    QGuiApplication::clipboard()->clear(m_selection == Selection::Clipboard ? QClipboard::Clipboard
                                                                            : QClipboard::Selection);
    setContents(std::nullopt, std::nullopt, false, {});
}

void X11Pasteboard::setPlainText(const QString& text, bool concealed) {
    m_reader.reset();
    m_settle.stop();
    auto* data = new QMimeData;
    data->setText(text);
    if (concealed) {
        data->setData(QStringLiteral("x-kde-passwordManagerHint"), kSecret);
    }
    QGuiApplication::clipboard()->setMimeData(
        data, m_selection == Selection::Clipboard ? QClipboard::Clipboard : QClipboard::Selection);
    setContents(text, std::nullopt, concealed, {});
}
