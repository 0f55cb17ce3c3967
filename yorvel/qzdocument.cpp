#include "qzdocument.h"

#include "archivedclasses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;
using tarnwick::platform::Expected;
using tarnwick::platform::KeyedArchive;
using tarnwick::platform::Unexpected;

namespace yorvel {

namespace {

constexpr const char16_t *defaultNames[] = {u"QZDebitAccounts", u"QZRecipients", u"QZPayments",
                                            u"QZPayInstructions"};

} // namespace

QStringList QZDocument::memberNames()
{
    return {u"debitAccounts.data"_s, u"recipients.data"_s, u"payments.data"_s,
            u"payInstructions.data"_s};
}

QZDocument::QZDocument(QObject *parent)
    : QObject(parent)
    , m_debitAccounts(std::make_unique<BKTable>(QString::fromUtf16(defaultNames[0])))
    , m_recipients(std::make_unique<BKTable>(QString::fromUtf16(defaultNames[1])))
    , m_payments(std::make_unique<BKTable>(QString::fromUtf16(defaultNames[2])))
    , m_payInstructions(std::make_unique<BKTable>(QString::fromUtf16(defaultNames[3])))
{
    BKTable *tables[] = {m_debitAccounts.get(), m_recipients.get(), m_payments.get(),
                         m_payInstructions.get()};
    for (int i = 0; i < 4; ++i) {
        tables[i]->setDocument(this);
        m_tables.insert(QString::fromUtf16(defaultNames[i]), tables[i]);
    }
    buildTrayTrees();
}

QZDocument::~QZDocument() = default;

Expected<void, QZDocument::Error> QZDocument::read(const QString &path)
{
    if (!QFileInfo(path).isDir())
        return Unexpected(Error{Code::notADirectory, {}, {}});
    const QStringList members = memberNames();
    BKTable *tables[] = {m_debitAccounts.get(), m_recipients.get(), m_payments.get(),
                         m_payInstructions.get()};
    const QDir folder(path);
    const QStringList entries =
        folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        const qsizetype index = members.indexOf(entry);
        if (index < 0)
            continue;
        const QFileInfo info(folder.filePath(entry));
        if (info.isDir())
            return Unexpected(Error{Code::memberIsAFolder, entry, {}});
        // Only plain files: a pipe or a device under a member's name would block the read or
        // never end.
        QFile file(info.filePath());
        if (!info.isFile() || !file.open(QIODevice::ReadOnly))
            return Unexpected(Error{Code::unreadableMember, entry, {}});
        // Never more than the reader takes, whatever the file grows to while it is read.
        const QByteArray data = file.read(KeyedArchive::maxBytes + 1);
        if (data.size() > KeyedArchive::maxBytes)
            return Unexpected(Error{Code::undecodableMember, entry,
                                    KeyedArchive::Error{KeyedArchive::Code::tooLarge, {}}});
        BKTable &table = *tables[index];
        const auto decoded = table.unarchiveData(data, packageMemberClasses(entry));
        if (!decoded)
            return Unexpected(Error{Code::undecodableMember, entry, decoded.error()});
        table.setDocument(this);
    }
    buildTrayTrees();
    return {};
}

BKTable *QZDocument::table(const QString &defaultName) const
{
    return m_tables.value(defaultName);
}

std::shared_ptr<BKRecord> QZDocument::debitAccountForKey(std::int64_t key) const
{
    const BKTable *accounts = table(u"QZDebitAccounts"_s);
    return accounts ? accounts->selectForKey(key) : nullptr;
}

BKTable::RecordList QZDocument::payments() const
{
    return m_payments->selectAll();
}

BKTable::RecordList QZDocument::payInstructions() const
{
    return m_payInstructions->selectAll();
}

BKTable::RecordList QZDocument::processQuery(const BKQuery &query) const
{
    const BKTable *found = table(query.tableName());
    if (!found)
        return {};
    return found->selectWithRule(query.rule(), query.orderedBy());
}

void QZDocument::buildTrayTrees()
{
    // The trays of the former interface are built here once their classes exist; reading a
    // package already calls this after its members are in.
}

QString describe(const QZDocument::Error &error)
{
    switch (error.code) {
    case QZDocument::Code::notADirectory:
        return u"The document is not a folder."_s;
    case QZDocument::Code::memberIsAFolder:
        return u"\"%1\" is a folder, not a file."_s.arg(error.member);
    case QZDocument::Code::unreadableMember:
        return u"\"%1\" could not be read."_s.arg(error.member);
    case QZDocument::Code::undecodableMember:
        return u"\"%1\" could not be decoded. %2"_s.arg(
            error.member, tarnwick::platform::describe(error.archiveError.code));
    }
    return {};
}

} // namespace yorvel
