#include "postalplaces.h"

#include <platform/store/managedobject.h>
#include <platform/store/objectcontext.h>
#include <rules/postaltownnames.h>

#include <QFile>
#include <QHash>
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
          std::tuple(u"1010"_s, u"Lausanne"_s, u"CH"_s), std::tuple(u"9490"_s, u"Vaduz"_s, u"LI"_s),
          // Places Swiss users write in another language, or otherwise than the directory.
          std::tuple(u"1200"_s, u"Genève"_s, u"CH"_s),
          std::tuple(u"1700"_s, u"Fribourg"_s, u"CH"_s), std::tuple(u"1950"_s, u"Sion"_s, u"CH"_s),
          std::tuple(u"2000"_s, u"Neuchâtel"_s, u"CH"_s),
          std::tuple(u"2500"_s, u"Biel/Bienne 4"_s, u"CH"_s),
          std::tuple(u"3074"_s, u"Muri b. Bern"_s, u"CH"_s),
          std::tuple(u"4000"_s, u"Basel"_s, u"CH"_s), std::tuple(u"6900"_s, u"Lugano"_s, u"CH"_s),
          std::tuple(u"8107"_s, u"Buchs ZH"_s, u"CH"_s),
          std::tuple(u"9000"_s, u"St. Gallen"_s, u"CH"_s),
          std::tuple(u"9470"_s, u"Buchs SG"_s, u"CH"_s),
          std::tuple(u"9494"_s, u"Schaan"_s, u"LI"_s)}) {
        platform::ManagedObject *row = masterData.insertObject(u"PostalCode"_s);
        row->setValue(u"code"_s, code);
        row->setValue(u"townShortName"_s, town);
        row->setValue(u"townLongName"_s, town);
        row->setValue(u"countryCode"_s, country);
    }
}

QStringList bundledTowns(const QString &postalCode)
{
    // Read once: the tests ask for it hundreds of thousands of times.
    static const QHash<QString, QStringList> directory = [] {
        QHash<QString, QStringList> towns;
        QFile file(qEnvironmentVariable("TARNWICK_SOURCE_DIR") +
                   u"/resources/CachedExternalData/plz_verzeichnis.txt"_s);
        if (!file.open(QIODevice::ReadOnly))
            return towns;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            const QStringList columns = line.split(u'\t');
            if (columns.size() < 5)
                continue;
            QStringList &names = towns[columns[2]];
            const QString municipality = columns.value(9);
            for (const QString &name :
                 {columns[3], columns[4],
                  municipality.isEmpty() ? QString()
                                         : PostalTownNames::municipalityOf(municipality, columns[3],
                                                                           columns.value(6))})
                if (!name.isEmpty() && !names.contains(name))
                    names.append(name);
        }
        return towns;
    }();
    return directory.value(postalCode);
}

} // namespace tarnwick::test
