#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>

class WaylandConnection;
struct ext_data_control_source_v1;

// Data zeraz puts on the clipboard: each MIME type with its bytes, served to every client
// that pastes, until the compositor cancels the source (another selection replaced it).
// Each transfer runs on its own (PipeWriter) and may outlive the source; `transfers` owns
// them.
class DataControlSource final : public QObject {
    Q_OBJECT
public:
    using Contents = QList<QPair<QByteArray, QByteArray>>;

    DataControlSource(WaylandConnection& connection, Contents contents, QObject* transfers, int timeoutMs,
                      QObject* parent = nullptr);
    ~DataControlSource() override;

    ext_data_control_source_v1* proxy() const { return m_source; }
    bool isCancelled() const { return m_source == nullptr; }

Q_SIGNALS:
    // The source no longer serves the clipboard.
    void cancelled();

private:
    static void handleSend(void* data, ext_data_control_source_v1* source, const char* mimeType, int32_t fd);
    static void handleCancelled(void* data, ext_data_control_source_v1* source);
    void destroySource();

    WaylandConnection& m_connection;
    ext_data_control_source_v1* m_source = nullptr;
    Contents m_contents;
    QObject* m_transfers;
    int m_timeoutMs;
};
