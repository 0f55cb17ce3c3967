/*
 * Gives the abstract publisher its virtual destructor, defined out of line.
 */
#include "servicepublisher.h"

namespace phonlink {

ServicePublisher::~ServicePublisher() = default;

} // namespace phonlink
