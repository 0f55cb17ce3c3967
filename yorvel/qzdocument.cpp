/*
 * Keeps the four tables of a document, loads them from a folder with one archive file per table,
 * and builds the tray trees that group payments and pay instructions. The constructor creates the
 * tables and the trees; read decodes into those same tables and then refreshes the account trays,
 * which depend on the debit accounts. Trays hold selection rules rather than records, and
 * processQuery runs a query's rule against the table it names.
 */
#include "qzdocument.h"

#include "archivedclasses.h"
#include "debitaccount.h"
#include "localizedstrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;
using tarnwick::platform::Expected;
using tarnwick::platform::KeyedArchive;
using tarnwick::platform::Unexpected;

namespace yorvel {

namespace {

// The order must match the table array in the constructor, which pairs names and tables by index.
constexpr const char16_t *defaultNames[] = {u"QZDebitAccounts", u"QZRecipients", u"QZPayments",
                                            u"QZPayInstructions"};

} // namespace

// read uses the position of a name here as the index into its table array, so a changed order
// would decode a file into the wrong table.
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
        // The map holds plain pointers to tables owned by the unique pointers. Putting a new
        // object in one of those would leave a dangling entry here, whereas decoding into the
        // existing table keeps it valid.
        m_tables.insert(QString::fromUtf16(defaultNames[i]), tables[i]);
    }
    buildTrayTrees();
}

QZDocument::~QZDocument() = default;

// A refusal returns at once: members decoded before it stay decoded, and the trays are not
// rebuilt.
Expected<void, QZDocument::Error> QZDocument::read(const QString &path)
{
    if (!QFileInfo(path).isDir())
        return Unexpected(Error{Code::notADirectory, {}, {}});
    const QStringList members = memberNames();
    BKTable *tables[] = {m_debitAccounts.get(), m_recipients.get(), m_payments.get(),
                         m_payInstructions.get()};
    const QDir folder(path);
    // Hidden and System also list pipes, devices and broken links, so such an entry under a
    // member's name is refused below instead of passing for a missing file.
    const QStringList entries =
        folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        // Entries with other names are skipped. A member that is missing is no error; its table is
        // simply not touched.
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
        // The one extra byte requested above tells a file over the limit from one that fills it
        // exactly, which is accepted.
        if (data.size() > KeyedArchive::maxBytes)
            return Unexpected(Error{Code::undecodableMember, entry,
                                    KeyedArchive::Error{KeyedArchive::Code::tooLarge, {}}});
        BKTable &table = *tables[index];
        const auto decoded = table.unarchiveData(data, packageMemberClasses(entry));
        if (!decoded)
            return Unexpected(Error{Code::undecodableMember, entry, decoded.error()});
        table.setDocument(this);
    }
    // Waits until the loop is done, because the folder listing decides when the debit accounts are
    // read.
    buildTrayTrees();
    return {};
}

BKTable *QZDocument::table(const QString &defaultName) const
{
    // An unknown name gives a null pointer, which the callers here test for.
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
    // The caller cannot tell an unknown table from a query without matches; both give an empty
    // list.
    if (!found)
        return {};
    return found->selectWithRule(query.rule(), query.orderedBy());
}

namespace {

std::shared_ptr<TrayNode> tray(const QString &key, const BKRule &rule)
{
    auto node = std::make_shared<TrayNode>(localizedStringOrKey(key), rule);
    // Set while the tray is still empty; its account trays are added later by
    // addTraysWithAccounts.
    node->setExpandable(true);
    return node;
}

BKRule activeRule(bool active)
{
    BKRule rule;
    rule.addRuleForBoolField(BKField::active, 4, active);
    return rule;
}

std::shared_ptr<BKTreeNode> makePaymentsTrayTree()
{
    auto root = std::make_shared<BKTreeNode>();
    BKRule acquired = activeRule(true);
    // This rule and the status rule in the loop below share the value 1 and differ only in the
    // number before it, so the two calls are not interchangeable.
    acquired.addRuleForIntField(BKField::status, 5, 1);
    root->addChild(tray(u"Acquired"_s, acquired));
    // 0 makes the Ready tray and 1 the InArchive tray. Only the children of trays are sorted
    // later, so the trays themselves keep the order in which they are added here.
    for (const std::int32_t inArchive : {0, 1}) {
        BKRule rule = activeRule(true);
        rule.addRuleForIntField(BKField::status, 4, 1);
        rule.addRuleForIntField(BKField::inArchive, 4, inArchive);
        root->addChild(tray(inArchive ? u"InArchive"_s : u"Ready"_s, rule));
    }
    // Has no status or archive rule, so inactive payments land here whatever those two values are.
    root->addChild(tray(u"Deleted"_s, activeRule(false)));
    return root;
}

std::shared_ptr<BKTreeNode> makePayInstructionsTrayTree()
{
    auto root = std::make_shared<BKTreeNode>();
    for (const std::int32_t inArchive : {0, 1}) {
        BKRule rule = activeRule(true);
        rule.addRuleForIntField(BKField::inArchive, 4, inArchive);
        root->addChild(tray(inArchive ? u"InArchive"_s : u"Ready"_s, rule));
    }
    return root;
}

} // namespace

// The roots and their trays are made once and reused, so pointers to them outlive a later read;
// only the account trays below them are replaced.
void QZDocument::buildTrayTrees()
{
    if (!m_paymentsTrayTree)
        m_paymentsTrayTree = makePaymentsTrayTree();
    if (!m_payInstructionsTrayTree)
        m_payInstructionsTrayTree = makePayInstructionsTrayTree();
    buildTrayTree(*m_paymentsTrayTree);
    buildTrayTree(*m_payInstructionsTrayTree);
}

void QZDocument::buildTrayTree(BKTreeNode &root) const
{
    const BKTable::RecordList accounts = m_debitAccounts->selectActive();
    for (const auto &child : root.children()) {
        auto *node = dynamic_cast<TrayNode *>(child.get());
        if (!node)
            continue;
        // Without this, each further read would add the account trays a second time.
        node->removeAllChildren();
        addTraysWithAccounts(accounts, *node);
        // Trays always have an order, so sorting them cannot fail.
        (void)node->recursiveSortChildren();
    }
}

// Adds one child per account, narrowing the parent's rule. For key 7 below Ready, the child's rule
// holds active, status 1, inArchive 0 and debitAccountKey 7. Accounts without a key are passed
// over, as there is no value to select by.
void QZDocument::addTraysWithAccounts(const BKTable::RecordList &accounts, TrayNode &tray)
{
    for (const auto &record : accounts) {
        const auto *account = dynamic_cast<const DebitAccount *>(record.get());
        if (!account || !account->key())
            continue;
        // A copy shares the parent's items and adds its own.
        BKRule rule = tray.selectionRule().value_or(BKRule());
        rule.addRuleForNumberField(BKField::debitAccountKey, 4,
                                   tarnwick::platform::Decimal(*account->key()));
        tray.addChild(std::make_shared<TrayNode>(account->title().value_or(QString()), rule));
    }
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
    // read fills in the archive error for this code alone; the other codes leave it empty.
    case QZDocument::Code::undecodableMember:
        return u"\"%1\" could not be decoded. %2"_s.arg(
            error.member, tarnwick::platform::describe(error.archiveError.code));
    }
    return {};
}

} // namespace yorvel
