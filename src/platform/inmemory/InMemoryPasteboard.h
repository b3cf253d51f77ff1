#pragma once

#include "platform/Pasteboard.h"

// A clipboard held in memory, for unit tests of logic. setContents plays another program
// copying: it replaces the contents and announces them.
class InMemoryPasteboard final : public Pasteboard {
public:
    std::optional<QString> plainText() override { return m_text; }
    std::optional<QString> rtfText() override { return m_rtf; }
    bool isConcealed() override { return m_concealed; }
    QStringList ownerApplication() override { return m_owner; }
    bool isReading() const override { return m_reading; }
    void clearContents() override {
        m_text.reset();
        m_rtf.reset();
        m_concealed = false;
        m_owner.clear();
    }
    void setPlainText(const QString& text, bool concealed = false) override {
        clearContents();
        m_text = text;
        m_concealed = concealed;
    }

    void setContents(std::optional<QString> text, std::optional<QString> rtf, bool concealed = false,
                     QStringList owner = {}) {
        m_text = std::move(text);
        m_rtf = std::move(rtf);
        m_concealed = concealed;
        m_owner = std::move(owner);
        m_reading = false;
        Q_EMIT contentsChanged();
    }
    // A new owner whose contents are still on their way.
    void setReading(bool reading) { m_reading = reading; }

private:
    std::optional<QString> m_text;
    std::optional<QString> m_rtf;
    bool m_concealed = false;
    QStringList m_owner;
    bool m_reading = false;
};
