#pragma once

#include "platform/x11/X11SelectionAtoms.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <xcb/xcb.h>

#include <optional>
#include <vector>

// One read of a selection from the program that owns it, driven by the X events that
// answer it, so that nothing waits for the owner: first the list of targets, then the
// password-manager hint when one is offered, then the text and, only when the text
// arrived and is not secret, its RTF form. Each answer may come in one piece or
// incrementally (INCR). The whole read ends at the deadline with whatever arrived in
// full by then; an answer past the size limit is dropped (for the text: the read ends).
//
// The answers go to a window of the reader's own, destroyed with it, so that a late
// answer to an abandoned read never reaches a later one.
class X11SelectionReader final : public QObject {
    Q_OBJECT
public:
    struct Contents {
        std::optional<QString> text;
        std::optional<QString> rtf;
        bool concealed = false;
    };

    X11SelectionReader(xcb_connection_t* connection, const X11SelectionAtoms& atoms, xcb_atom_t selection,
                       qint64 sizeLimit, int deadlineMs, QObject* parent = nullptr);
    ~X11SelectionReader() override;
    X11SelectionReader(const X11SelectionReader&) = delete;
    X11SelectionReader& operator=(const X11SelectionReader&) = delete;

    void start();
    // Hands the reader an event from the connection; true when it was an answer to this read.
    bool handleEvent(const xcb_generic_event_t* event);

    bool isFinished() const { return m_step == Step::Done; }
    const Contents& contents() const { return m_contents; }
    bool timedOut() const { return m_timedOut; }
    // The size of a text answer that was past the limit (at least this many bytes).
    std::optional<qint64> oversizedText() const { return m_oversizedText; }

Q_SIGNALS:
    void finished();

private:
    enum class Step { Targets, Hint, Text, Rtf, Done };

    void request(Step step, xcb_atom_t target);
    void handleSelectionNotify(const xcb_selection_notify_event_t& event);
    void handlePropertyNotify(const xcb_property_notify_event_t& event);
    void tooLarge(qint64 size);
    // The answer of the current step, or none when the owner refused it.
    void received(const std::optional<QByteArray>& data);
    void requestText();
    void finish();
    bool offers(xcb_atom_t target) const;

    xcb_connection_t* m_connection;
    const X11SelectionAtoms& m_atoms;
    xcb_atom_t m_selection;
    qint64 m_sizeLimit;
    xcb_window_t m_window = XCB_NONE;
    QTimer m_deadline;

    Step m_step = Step::Targets;
    xcb_atom_t m_target = XCB_ATOM_NONE;
    // Set while an answer arrives in pieces.
    bool m_incremental = false;
    QByteArray m_buffer;
    std::optional<std::vector<xcb_atom_t>> m_targets;
    std::vector<xcb_atom_t> m_textCandidates;

    Contents m_contents;
    bool m_timedOut = false;
    std::optional<qint64> m_oversizedText;
};
