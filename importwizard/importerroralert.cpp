#include "importerroralert.h"

namespace tarnwick {

AlertDescription alertOf(const ImportError &error)
{
    return AlertDescription{
        error.description, error.recoverySuggestion, AlertDescription::Style::warning, {}};
}

} // namespace tarnwick
