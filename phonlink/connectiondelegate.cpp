#include "connectiondelegate.h"

namespace phonlink {

// Defined here so that the type information lives in the library, once.
ConnectionDelegate::~ConnectionDelegate() = default;

} // namespace phonlink
