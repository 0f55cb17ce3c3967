#pragma once

#include "templateerror.h"
#include "templatenodes.h"

#include <platform/expected.h>

#include <QByteArrayView>
#include <QString>

#include <vector>

namespace mintrel::detail {

/// The nodes of a template's source (UTF-8); errors name `file` and the line.
tarnwick::platform::Expected<std::vector<Node>, TemplateError> parseTemplate(QByteArrayView source,
                                                                             const QString &file);

} // namespace mintrel::detail
