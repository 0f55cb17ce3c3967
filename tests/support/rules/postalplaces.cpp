#include "postalplaces.h"

#include <platform/store/managedobject.h>
#include <platform/store/objectcontext.h>

#include <QString>

#include <tuple>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

void insertPostalPlaces(platform::ObjectContext &masterData)
{
    for (const auto &[code, town, country] :
         {std::tuple(u"8000"_s, u"Zürich"_s, u"CH"_s), std::tuple(u"8001"_s, u"Zürich"_s, u"CH"_s),
          std::tuple(u"8098"_s, u"Zürich"_s, u"CH"_s), std::tuple(u"3000"_s, u"Bern"_s, u"CH"_s),
          std::tuple(u"3011"_s, u"Bern"_s, u"CH"_s),
          std::tuple(u"3800"_s, u"Interlaken"_s, u"CH"_s),
          std::tuple(u"8400"_s, u"Winterthur"_s, u"CH"_s),
          std::tuple(u"2501"_s, u"Biel"_s, u"CH"_s), std::tuple(u"4601"_s, u"Olten"_s, u"CH"_s),
          std::tuple(u"1010"_s, u"Lausanne"_s, u"CH"_s),
          std::tuple(u"9490"_s, u"Vaduz"_s, u"LI"_s)}) {
        platform::ManagedObject *row = masterData.insertObject(u"PostalCode"_s);
        row->setValue(u"code"_s, code);
        row->setValue(u"townShortName"_s, town);
        row->setValue(u"townLongName"_s, town);
        row->setValue(u"countryCode"_s, country);
    }
}

} // namespace tarnwick::test
