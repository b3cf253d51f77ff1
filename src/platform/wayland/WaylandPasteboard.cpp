#include "platform/wayland/WaylandPasteboard.h"

#include "platform/Log.h"
#include "platform/wayland/DataControlDevice.h"
#include "platform/wayland/DataControlOffer.h"
#include "platform/wayland/DataControlProtocol.h"
#include "platform/wayland/DataControlSource.h"
#include "platform/wayland/WaylandConnection.h"

#include <QRandomGenerator>

namespace {

const QByteArray kSecret = QByteArrayLiteral("secret");

} // namespace

std::unique_ptr<WaylandPasteboard> WaylandPasteboard::create(Limits limits, QObject* parent) {
    std::unique_ptr<WaylandConnection> connection = WaylandConnection::open();
    if (connection == nullptr || connection->dataControlManager() == nullptr) {
        return nullptr;
    }
    return std::make_unique<WaylandPasteboard>(std::move(connection), limits, parent);
}

WaylandPasteboard::WaylandPasteboard(std::unique_ptr<WaylandConnection> connection, Limits limits,
                                     QObject* parent)
    : Pasteboard(parent), m_connection(std::move(connection)), m_limits(limits),
      m_ownType(QByteArrayLiteral("application/x-zeraz-source.") +
                QByteArray::number(QRandomGenerator::system()->generate64(), 16)),
      m_device(std::make_unique<DataControlDevice>(*m_connection)) {
    connect(m_device.get(), &DataControlDevice::selectionChanged, this, &WaylandPasteboard::handleSelection);
    connect(m_device.get(), &DataControlDevice::finished, this,
            [] { Log::print(QStringLiteral("Wayland clipboard device retired by the compositor")); });
}

WaylandPasteboard::~WaylandPasteboard() {
    // Readers (also those finished and waiting for deleteLater) hold offers, which must go
    // before the connection they speak through; the members go in reverse order after this.
    qDeleteAll(findChildren<OfferReader*>(Qt::FindDirectChildrenOnly));
}

bool WaylandPasteboard::isAvailable() const {
    return m_connection->isConnected() && m_device->isValid();
}

QString WaylandPasteboard::protocolName() const {
    const DataControlProtocol* protocol = m_connection->dataControlProtocol();
    return protocol != nullptr ? QString::fromLatin1(protocol->managerName) : QString();
}

void WaylandPasteboard::handleSelection() {
    // Whatever was being read belongs to a clipboard that is gone.
    delete m_reader;
    m_sawFirstSelection = true;

    const std::shared_ptr<DataControlOffer>& offer = m_device->selection();
    if (offer != nullptr && offer->offers(m_ownType)) {
        // Our own source: its contents are what setPlainText stored. (A selection made just
        // before ours may have been read in between.)
        m_contents = m_ownContents;
        return;
    }
    // Our source, if we have one, is not dropped here: this event may be one that was on
    // its way before our source took over, and dropping the owner would empty the
    // clipboard. The compositor cancels it when it is really replaced.
    if (offer == nullptr) {
        m_contents = {};
        Q_EMIT contentsChanged();
        return;
    }
    m_reader = new OfferReader(offer, {m_limits.maxBytes, m_limits.timeoutMs}, this);
    connect(m_reader, &OfferReader::finished, this, &WaylandPasteboard::readFinished);
    m_reader->start();
}

void WaylandPasteboard::readFinished() {
    OfferReader* reader = m_reader;
    m_reader = nullptr;
    reader->deleteLater();
    m_contents = reader->contents();
    Q_EMIT contentsChanged();
}

void WaylandPasteboard::clearContents() {
    delete m_reader;
    m_contents = {};
    m_ownContents = {};
    m_source.reset();
    m_device->setSelection(nullptr);
}

void WaylandPasteboard::setPlainText(const QString& text, bool concealed) {
    delete m_reader;
    const QByteArray utf8 = text.toUtf8();
    DataControlSource::Contents contents;
    for (const QByteArray& type : OfferReader::textTypes()) {
        contents.append({type, utf8});
    }
    // What X11 applications ask for when they paste through XWayland.
    contents.append({QByteArrayLiteral("TEXT"), utf8});
    contents.append({QByteArrayLiteral("STRING"), utf8});
    if (concealed) {
        contents.append({OfferReader::hintTypes().constFirst(), kSecret});
    }
    contents.append({m_ownType, QByteArray()});

    // The new source takes over before the old one goes, so the clipboard is never empty
    // in between.
    auto source = std::make_unique<DataControlSource>(*m_connection, std::move(contents), &m_transfers,
                                                      m_limits.timeoutMs);
    m_device->setSelection(source.get());
    connect(source.get(), &DataControlSource::cancelled, this, [this, cancelled = source.get()] {
        // Another selection replaced ours; its event follows (or came first) and is read.
        if (m_source.get() == cancelled) {
            m_source.release()->deleteLater();
        }
    });
    m_source = std::move(source);
    m_ownContents = {text, std::nullopt, concealed};
    m_contents = m_ownContents;
}
