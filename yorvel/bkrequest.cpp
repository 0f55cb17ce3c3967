/*
 * Builds descriptions of table changes and file moves and collects them into transactions. The
 * static factories pass their arguments on to the constructors and return shared pointers, the
 * form addRequest() takes. Derived description() methods start from the BKRequest text and append
 * their own lines.
 */
#include "bkrequest.h"

using namespace Qt::StringLiterals;

namespace yorvel {

BKRequest::~BKRequest() = default;

QString BKRequest::description() const
{
    // The class name is fixed text, so the derived requests, which build on this, also begin with
    // "<BKRequest:".
    return u"<BKRequest: 0x%1>\n   \tbelongsToTransaction:%2\n"_s.arg(
        QString::number(reinterpret_cast<quintptr>(this), 16),
        m_belongsToTransaction ? u"1"_s : u"0"_s);
}

BKTableRequest::BKTableRequest(const QString &tableName, const Records &records)
    : m_tableName(tableName)
    , m_records(records)
{}

QString BKTableRequest::description() const
{
    return u"%1   \ttableName:%2\n   \trecords:%3\n"_s.arg(BKRequest::description(), m_tableName)
        .arg(m_records.size());
}

std::shared_ptr<BKInsertRequest>
BKInsertRequest::insertRequestWithTableName(const QString &tableName, const Records &records)
{
    return std::make_shared<BKInsertRequest>(tableName, records);
}

std::shared_ptr<BKUpdateRequest>
BKUpdateRequest::updateRequestWithTableName(const QString &tableName, const Records &records)
{
    return std::make_shared<BKUpdateRequest>(tableName, records);
}

std::shared_ptr<BKDeleteRequest>
BKDeleteRequest::deleteRequestWithTableName(const QString &tableName, const Records &records)
{
    return std::make_shared<BKDeleteRequest>(tableName, records);
}

BKMoveFileRequest::BKMoveFileRequest(const QString &sourcePath, const QString &destinationPath)
    : m_sourcePath(sourcePath)
    , m_destinationPath(destinationPath)
{}

std::shared_ptr<BKMoveFileRequest>
BKMoveFileRequest::moveFileRequestWithSourcePath(const QString &sourcePath,
                                                 const QString &destinationPath)
{
    return std::make_shared<BKMoveFileRequest>(sourcePath, destinationPath);
}

QString BKMoveFileRequest::description() const
{
    // All three places are filled in one pass, so a source path containing "%3" is not replaced by
    // the destination.
    return u"%1   \tsourcePath:%2\n   \tdestinationPath:%3\n"_s.arg(
        BKRequest::description(), m_sourcePath, m_destinationPath);
}

BKTransaction::BKTransaction(const QString &undoTitle)
    : m_undoTitle(undoTitle)
{}

std::shared_ptr<BKTransaction> BKTransaction::transactionWithUndoTitle(const QString &undoTitle)
{
    return std::make_shared<BKTransaction>(undoTitle);
}

void BKTransaction::addRequest(std::shared_ptr<BKRequest> request)
{
    // A null request is dropped without notice, so the list holds no null pointers.
    if (!request)
        return;
    // The flag must be set before the move, which leaves `request` null. It sits on the shared
    // request, so other holders see it as well.
    request->setBelongsToTransaction(true);
    m_requests.push_back(std::move(request));
}

QString BKTransaction::description() const
{
    // Gives the number of requests, not their own descriptions.
    return u"<BKTransaction: 0x%1>\n   \tundoTitle:%2\n   \trequests:%3\n"_s
        .arg(QString::number(reinterpret_cast<quintptr>(this), 16), m_undoTitle)
        .arg(m_requests.size());
}

} // namespace yorvel
