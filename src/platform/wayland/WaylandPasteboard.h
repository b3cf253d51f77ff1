#pragma once

#include "platform/Pasteboard.h"
#include "platform/wayland/ClipboardContents.h"
#include "platform/wayland/OfferReader.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <memory>

class DataControlDevice;
class DataControlSource;
class WaylandConnection;

// The clipboard of a Wayland session through the compositor's data-control protocol, on a
// connection of zeraz's own.
//
// The compositor announces every new selection at once; its contents are then read in the
// background (OfferReader) and contentsChanged() follows when they are known. Until then,
// and between changes, the getters answer from what was last read: they never wait. What
// was on the clipboard when zeraz connected is read and announced the same way; until it
// is known the clipboard counts as being read.
//
// Writing makes zeraz the clipboard's owner: a data-control source serves the text to
// every application that pastes, until another selection replaces it.
class WaylandPasteboard final : public Pasteboard {
    Q_OBJECT
public:
    struct Limits {
        // Larger contents are not taken in.
        qint64 maxBytes = 64LL * 1024 * 1024;
        // A clipboard owner, or an application pasting from us, silent this long is given up on.
        int timeoutMs = 2000;
    };

    // Null when there is no compositor or it offers no data-control manager.
    static std::unique_ptr<WaylandPasteboard> create(Limits limits, QObject* parent = nullptr);
    static std::unique_ptr<WaylandPasteboard> create() { return create(Limits{}); }

    WaylandPasteboard(std::unique_ptr<WaylandConnection> connection, Limits limits,
                      QObject* parent = nullptr);
    ~WaylandPasteboard() override;

    // False once the compositor is gone or retired the clipboard device.
    bool isAvailable() const;
    // "ext_data_control_manager_v1" or "zwlr_data_control_manager_v1".
    QString protocolName() const;

    std::optional<QString> plainText() override { return m_contents.text; }
    std::optional<QString> rtfText() override { return m_contents.rtf; }
    bool isConcealed() override { return m_contents.concealed; }
    // The protocol does not say which application made a selection.
    QStringList ownerApplication() override { return {}; }
    bool isReading() const override { return !m_sawFirstSelection || m_reader != nullptr; }
    void clearContents() override;
    void setPlainText(const QString& text, bool concealed = false) override;

private:
    void handleSelection();
    void readFinished();

    std::unique_ptr<WaylandConnection> m_connection;
    Limits m_limits;
    // Marks the sources zeraz makes, so that their selections are not read back.
    QByteArray m_ownType;
    // Parent of the transfers to pasting applications, which may outlive their source.
    QObject m_transfers;
    std::unique_ptr<DataControlDevice> m_device;
    std::unique_ptr<DataControlSource> m_source;
    QPointer<OfferReader> m_reader;
    ClipboardContents m_contents;
    // What zeraz last put on the clipboard itself.
    ClipboardContents m_ownContents;
    bool m_sawFirstSelection = false;
};
