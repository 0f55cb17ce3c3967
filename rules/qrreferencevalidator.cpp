#include "qrreferencevalidator.h"

#include "ibanvalidator.h"
#include "postaccountnumbervalidator.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

bool QRReferenceValidator::isValid(const QString &reference)
{
    QString text = reference;
    text.remove(u' ');
    if (text.left(2).toLower() == u"rf"_s)
        return isMod97Valid(text);
    return isModulo10RecursiveValid(text);
}

} // namespace tarnwick
