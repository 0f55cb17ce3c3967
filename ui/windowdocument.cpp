#include "windowdocument.h"

namespace tarnwick {

WindowDocument::~WindowDocument() = default;

} // namespace tarnwick
