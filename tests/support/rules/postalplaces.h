#pragma once

namespace tarnwick::platform {
class ObjectContext;
}

namespace tarnwick::test {

/// Inserts the places of the postal directory the tests' addresses name, Zürich, Bern, Biel,
/// Lausanne and Vaduz among them, into a master-data context, each under its one official name
/// as the bundled directory lists it (Genève, St. Gallen, Buchs ZH): 1010 is Lausanne's code and
/// also Vienna's, which only the town tells apart.
void insertPostalPlaces(platform::ObjectContext &masterData);

} // namespace tarnwick::test
