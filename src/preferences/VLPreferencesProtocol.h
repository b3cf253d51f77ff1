#pragma once

#include <QString>
#include <QVariant>

// The write side shared by every preferences store, whatever its key enumeration.
class VLPreferencesProtocol {
public:
    virtual ~VLPreferencesProtocol() = default;
    virtual QString prefix() const = 0;
    virtual void setValue(const QVariant& value, const QString& key) = 0;
};
