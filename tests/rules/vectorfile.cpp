/*
 * Reads a text file into lists of lines keyed by section name, cutting comments and skipping blank
 * lines.
 */
#include "vectorfile.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

QHash<QString, QStringList> readVectorSections(const QString &path)
{
    QHash<QString, QStringList> sections;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return sections;
    QString section;
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        if (const qsizetype comment = line.indexOf(u'#'); comment >= 0)
            line.truncate(comment);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        // A header adds no key until its first entry arrives, and entries before any header are
        // kept under an empty name.
        if (line.startsWith(u'[') && line.endsWith(u']'))
            section = line.mid(1, line.size() - 2);
        else
            sections[section].append(line);
    }
    return sections;
}

} // namespace tarnwick::test
