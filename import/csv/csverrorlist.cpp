#include "csverrorlist.h"

#include <QMap>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

CSVLineIssue issueOf(const CSVLineError &entry)
{
    const bool aboutNoLine = entry.error.kind == CSVPaymentDeserializer::Error::Case::moreLines;
    return {CSVLineIssue::Kind::rejected, aboutNoLine ? -1 : entry.line, entry.error.text()};
}

} // namespace

CSVErrorList::CSVErrorList(const QList<CSVLineError> &errors)
{
    m_issues.reserve(errors.size());
    for (const CSVLineError &entry : errors)
        m_issues.append(issueOf(entry));
}

CSVErrorList::CSVErrorList(QList<CSVLineIssue> issues)
    : m_issues(std::move(issues))
{}

QString CSVErrorList::rowText(qsizetype row) const
{
    return m_issues.at(row).rowText();
}

QString CSVErrorList::rowText(const CSVLineError &entry)
{
    return issueOf(entry).rowText();
}

QString CSVErrorList::logText() const
{
    QStringList rows;
    rows.reserve(m_issues.size());
    for (const CSVLineIssue &issue : m_issues)
        rows.append(issue.rowText());
    return rows.join(u'\n');
}

platform::Expected<void, CSVErrorList::Error> CSVErrorList::saveLog(const QString &path) const
{
    return write(path, logText());
}

bool CSVErrorList::hasRefusedLines() const
{
    return std::any_of(m_issues.cbegin(), m_issues.cend(),
                       [](const CSVLineIssue &issue) { return !issue.source.isEmpty(); });
}

QString CSVErrorList::refusedLinesText() const
{
    QMap<qint64, QString> lines;
    for (const CSVLineIssue &issue : m_issues) {
        if (!issue.source.isEmpty())
            lines.insert(issue.line, issue.source);
    }
    QString text;
    for (const QString &line : std::as_const(lines))
        text += line + u'\n';
    return text;
}

platform::Expected<void, CSVErrorList::Error>
CSVErrorList::saveRefusedLines(const QString &path) const
{
    return write(path, refusedLinesText());
}

platform::Expected<void, CSVErrorList::Error> CSVErrorList::write(const QString &path,
                                                                  const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return platform::Unexpected(Error::NotWritable);
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        return platform::Unexpected(Error::NotWritable);
    return {};
}

} // namespace tarnwick
