#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace tarnwick::test {

/// The sections of a vector file: "[name]" headers, one entry a line, "#" starting a comment.
/// Empty when the file cannot be read.
QHash<QString, QStringList> readVectorSections(const QString &path);

} // namespace tarnwick::test
