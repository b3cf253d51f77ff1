#pragma once

#include "platform/Pasteboard.h"
#include "platform/x11/X11SelectionAtoms.h"

#include <QAbstractNativeEventFilter>
#include <QTimer>

#include <xcb/xcb.h>

#include <memory>

class X11SelectionReader;

// An X11 selection, CLIPBOARD or PRIMARY (the mouse selection), read without ever waiting
// for its owner.
//
// XFixes tells when the selection changes owner; the new owner's contents are then read
// at once, through events on Qt's own X connection (X11SelectionReader), at most 2 s and
// a size limit per read, and kept until the next change: an idle poll costs nothing on the
// wire, and an owner that never answers costs nothing but that read.
//
// The mouse selection changes with every character while the user drags across a text:
// it is read only once it has settled (no change for a moment and no mouse button held).
//
// Writing goes through QClipboard, which serves the contents to other programs.
class X11Pasteboard final : public Pasteboard, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    enum class Selection { Clipboard, Mouse };

    // Answers to one read are awaited this long in total.
    static constexpr int readDeadlineMs = 2000;
    // Contents larger than this (in bytes) are not read.
    static constexpr qint64 defaultSizeLimit = 10 * 1024 * 1024;

    explicit X11Pasteboard(Selection selection = Selection::Clipboard, QObject* parent = nullptr);
    ~X11Pasteboard() override;

    std::optional<QString> plainText() override { return m_text; }
    std::optional<QString> rtfText() override { return m_rtf; }
    bool isConcealed() override { return m_concealed; }
    QStringList ownerApplication() override { return m_owner; }
    bool isReading() const override;
    void clearContents() override;
    void setPlainText(const QString& text, bool concealed = false) override;

    void setSizeLimit(qint64 bytes) { m_sizeLimit = bytes; }
    // How often the contents were read from another program (for measurements).
    quint64 fetchCount() const { return m_fetchCount; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void ownerChanged();
    void readWhenSettled();
    void readCurrentOwner();
    void readFinished();
    void setContents(std::optional<QString> text, std::optional<QString> rtf, bool concealed,
                     QStringList owner);
    bool isOwnWindow(xcb_window_t window) const;

    Selection m_selection;
    xcb_connection_t* m_connection = nullptr;
    X11SelectionAtoms m_atoms;
    xcb_atom_t m_selectionAtom = XCB_ATOM_NONE;
    // Receives the owner-change notifications.
    xcb_window_t m_window = XCB_NONE;
    uint8_t m_xfixesEvent = 0;
    qint64 m_sizeLimit = defaultSizeLimit;
    std::unique_ptr<X11SelectionReader> m_reader;
    QStringList m_readingOwner;
    // Mouse selection only: waits for the selection to settle.
    QTimer m_settle;

    std::optional<QString> m_text;
    std::optional<QString> m_rtf;
    bool m_concealed = false;
    QStringList m_owner;
    quint64 m_fetchCount = 0;
};
