#pragma once

#include <QByteArray>
#include <QList>

struct ext_data_control_offer_v1;
class WaylandConnection;

// The contents another client put on the clipboard, as the compositor hands them to a
// clipboard manager: a list of MIME types, each readable through a pipe. Destroying the
// object releases the offer.
class DataControlOffer final {
public:
    DataControlOffer(WaylandConnection& connection, ext_data_control_offer_v1* offer);
    ~DataControlOffer();
    DataControlOffer(const DataControlOffer&) = delete;
    DataControlOffer& operator=(const DataControlOffer&) = delete;

    ext_data_control_offer_v1* proxy() const { return m_offer; }
    const QList<QByteArray>& mimeTypes() const { return m_mimeTypes; }
    bool offers(const QByteArray& mimeType) const { return m_mimeTypes.contains(mimeType); }

    // Asks the owner to write the data of `mimeType` into a new pipe and returns the pipe's
    // read end (close-on-exec), or -1 when no pipe could be made. The caller owns it.
    int receive(const QByteArray& mimeType);

private:
    static void handleOffer(void* data, ext_data_control_offer_v1* offer, const char* mimeType);

    WaylandConnection& m_connection;
    ext_data_control_offer_v1* m_offer;
    QList<QByteArray> m_mimeTypes;
};
