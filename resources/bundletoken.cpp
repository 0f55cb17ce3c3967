#include "bundletoken.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

QString BundleToken::resourcePath(const QString &name)
{
    return u":/"_s + name;
}

} // namespace tarnwick
