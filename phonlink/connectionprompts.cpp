#include "connectionprompts.h"

namespace phonlink {

// Defined here so that the type information lives in the library, once.
ConnectionPrompts::~ConnectionPrompts() = default;

} // namespace phonlink
