/*
 * Defines the data source interface's virtual destructor outside the header.
 */
#include "templatedatasource.h"

namespace mintrel {

TemplateDataSource::~TemplateDataSource() = default;

} // namespace mintrel
