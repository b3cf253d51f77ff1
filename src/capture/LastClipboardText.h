#pragma once

#include <QString>

#include <optional>

// The last clipboard text zeraz took in or put back: the first line of duplicate suppression
// for the copy detectors and the intake. The application owns one for its whole run; in
// memory only, never stored.
class LastClipboardText final {
public:
    const std::optional<QString>& value() const { return m_value; }
    void set(std::optional<QString> value) { m_value = std::move(value); }

private:
    std::optional<QString> m_value;
};
