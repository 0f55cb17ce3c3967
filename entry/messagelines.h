#pragma once

#include <QString>
#include <QStringList>

namespace tarnwick {

/// The texts of a form's \a count message fields for \a message: a line in each, and in the
/// last field all the lines that are left, with their line breaks. A line edit shows a line
/// break as a blank and keeps it in its text, so those lines stay in sight, and a message saved
/// back from the fields without an edit is the stored one.
inline QStringList messageFieldTexts(const QString &message, int count)
{
    const QStringList lines = message.split(u'\n');
    QStringList texts;
    for (int field = 0; field < count; ++field) {
        if (field + 1 < count)
            texts.append(lines.value(field));
        else
            texts.append(lines.mid(field).join(u'\n'));
    }
    return texts;
}

/// The message typed into a form's message lines: the lines that are not empty, one a line.
template<class Fields>
QString joinedMessageLines(const Fields &fields)
{
    QStringList lines;
    for (const auto *field : fields) {
        if (!field->text().isEmpty())
            lines.append(field->text());
    }
    return lines.join(u'\n');
}

} // namespace tarnwick
