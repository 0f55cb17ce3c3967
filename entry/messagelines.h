#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>

namespace tarnwick {

/// The message typed into a form's message lines: the lines that are not empty, one a line.
template<class Field, std::size_t N>
QString joinedMessageLines(Field *const (&fields)[N])
{
    QStringList lines;
    for (const Field *field : fields) {
        if (!field->text().isEmpty())
            lines.append(field->text());
    }
    return lines.join(u'\n');
}

} // namespace tarnwick
