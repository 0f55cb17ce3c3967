#include "iso20022rules.h"

#include <algorithm>

namespace tarnwick {

bool isISO20022CountryCode(const QString &code)
{
    return code.size() == 2 && std::all_of(code.cbegin(), code.cend(), [](QChar c) {
               return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
           });
}

} // namespace tarnwick
