#pragma once

#include <QPixmap>
#include <QString>

namespace tarnwick {

/// One image that comes with the program, named as the views ask for it ("Invalid", "logo").
struct ImageAsset {
    QString name;

    /// The image; a missing image is a fault of the program's resources and stops it.
    QPixmap image() const;
};

} // namespace tarnwick
