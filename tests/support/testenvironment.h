#pragma once

#include <QString>

namespace tarnwick::test {

/// Where the public sample files live; empty when the folder is absent, so that tests skip.
QString testDataFolder();
/// The small files kept with the tests.
QString fixturesFolder();

} // namespace tarnwick::test
