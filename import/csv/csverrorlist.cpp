#include "csverrorlist.h"

#include <QSaveFile>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

CSVLineIssue issueOf(const CSVLineError &entry)
{
    return {CSVLineIssue::Kind::rejected, entry.line, entry.error.text()};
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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return platform::Unexpected(Error::NotWritable);
    const QByteArray bytes = logText().toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        return platform::Unexpected(Error::NotWritable);
    return {};
}

} // namespace tarnwick
