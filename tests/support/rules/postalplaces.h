#pragma once

#include <QString>
#include <QStringList>

namespace tarnwick::platform {
class ObjectContext;
}

namespace tarnwick::test {

/// Inserts the places of the postal directory the tests' addresses name, Zürich, Bern, Biel,
/// Lausanne and Vaduz among them, into a master-data context, each under its one official name
/// as the bundled directory lists it (Genève, St. Gallen, Buchs ZH): 1010 is Lausanne's code and
/// also Vienna's, which only the town tells apart.
void insertPostalPlaces(platform::ObjectContext &masterData);

/// The towns that the bundled postal directory lists under \a postalCode, and the municipality
/// each is part of where that has another name, as the program's look-ups give them.
QStringList bundledTowns(const QString &postalCode);

} // namespace tarnwick::test
