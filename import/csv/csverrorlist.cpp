#include "csverrorlist.h"

#include <resources/localizedstrings.h>

#include <QSaveFile>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace tarnwick {

CSVErrorList::CSVErrorList(QList<CSVLineError> errors)
    : m_errors(std::move(errors))
{}

QString CSVErrorList::rowText(qsizetype row) const
{
    return rowText(m_errors.at(row));
}

QString CSVErrorList::rowText(const CSVLineError &entry)
{
    // The closing row of a cut list is about no one line.
    if (entry.error.kind == CSVPaymentDeserializer::Error::Case::moreLines)
        return entry.error.text();
    return LocalizedStrings::formatInt(u"import_csv.error_list.line"_s, entry.line + 1) + u": "_s +
           entry.error.text();
}

QString CSVErrorList::logText() const
{
    QStringList rows;
    rows.reserve(m_errors.size());
    for (const CSVLineError &entry : m_errors)
        rows.append(rowText(entry));
    return rows.join(u'\n');
}

platform::Expected<void, CSVErrorList::Error> CSVErrorList::saveLog(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return platform::Unexpected(Error::NotWritable);
    const QByteArray bytes = logText().toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        return platform::Unexpected(Error::NotWritable);
    return {};
}

} // namespace tarnwick
