#pragma once

#include <QPixmap>

// The small round status lights beside the paste-script and accessibility texts.
namespace StatusImage {
enum class Status { Available, Unavailable, Unknown };
QPixmap pixmap(Status status, qreal devicePixelRatio = 1.0);
} // namespace StatusImage
