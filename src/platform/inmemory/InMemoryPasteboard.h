#pragma once

#include "platform/Pasteboard.h"

// A clipboard held in memory, for unit tests of logic.
class InMemoryPasteboard final : public Pasteboard {
public:
    std::optional<QString> plainText() override { return m_text; }
    std::optional<QString> rtfText() override { return m_rtf; }
    bool isConcealed() override { return m_concealed; }
    void clearContents() override {
        m_text.reset();
        m_rtf.reset();
        m_concealed = false;
    }
    void setPlainText(const QString& text, bool concealed = false) override {
        clearContents();
        m_text = text;
        m_concealed = concealed;
    }

    void setContents(std::optional<QString> text, std::optional<QString> rtf, bool concealed = false) {
        m_text = std::move(text);
        m_rtf = std::move(rtf);
        m_concealed = concealed;
    }

private:
    std::optional<QString> m_text;
    std::optional<QString> m_rtf;
    bool m_concealed = false;
};
