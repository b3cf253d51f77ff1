#pragma once

#include <QObject>

#include <memory>
#include <vector>

class DataControlOffer;
class DataControlSource;
class WaylandConnection;
struct ext_data_control_device_v1;
struct ext_data_control_offer_v1;

// The clipboard of one seat as a clipboard manager sees it: every new selection arrives as
// an offer (selectionChanged), at once, whichever application made it and whether or not
// any window of ours has focus. The primary selection is not followed.
class DataControlDevice final : public QObject {
    Q_OBJECT
public:
    explicit DataControlDevice(WaylandConnection& connection, QObject* parent = nullptr);
    ~DataControlDevice() override;

    // False when the compositor has no data-control manager or no seat, or has retired the device.
    bool isValid() const { return m_device != nullptr; }

    // The offer that is the clipboard now; null when the clipboard is empty.
    const std::shared_ptr<DataControlOffer>& selection() const { return m_selection; }

    // Makes `source` the clipboard (null: empties it). A source serves one selection only.
    void setSelection(DataControlSource* source);

Q_SIGNALS:
    // The clipboard changed; selection() is the new offer. The first one arrives right
    // after the device is created: what was on the clipboard already.
    void selectionChanged();
    // The compositor retired the device (its seat went away): no more selections.
    void finished();

private:
    static void handleDataOffer(void* data, ext_data_control_device_v1* device,
                                ext_data_control_offer_v1* offer);
    static void handleSelection(void* data, ext_data_control_device_v1* device,
                                ext_data_control_offer_v1* offer);
    static void handleFinished(void* data, ext_data_control_device_v1* device);
    static void handlePrimarySelection(void* data, ext_data_control_device_v1* device,
                                       ext_data_control_offer_v1* offer);

    // Takes the announced offer out of the ones waiting for their selection event.
    std::unique_ptr<DataControlOffer> takeAnnounced(ext_data_control_offer_v1* offer);
    void destroyDevice();

    WaylandConnection& m_connection;
    ext_data_control_device_v1* m_device = nullptr;
    std::vector<std::unique_ptr<DataControlOffer>> m_announced;
    std::shared_ptr<DataControlOffer> m_selection;
};
