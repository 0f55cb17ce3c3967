#include "imageasset.h"

#include "bundletoken.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

QPixmap ImageAsset::image() const
{
    // QPixmap keeps loaded files in the pixmap cache, so a second read is cheap.
    QPixmap pixmap;
    if (!name.isEmpty() && pixmap.load(BundleToken::resourcePath(u"assets/%1.png"_s.arg(name))))
        return pixmap;
    qFatal("Unable to load image named %s.", qUtf8Printable(name));
}

} // namespace tarnwick
