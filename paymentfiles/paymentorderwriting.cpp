#include "paymentorderwriting.h"

#include "orderfilesfolder.h"
#include "paymentverdicts.h"

#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/paymentinstruction.h>
#include <model/paymentinstructions.h>
#include <model/paymentsgroup.h>
#include <platform/filereplacement.h>
#include <platform/store/objectcontext.h>
#include <platform/store/predicate.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// The record lists a few files per run; anything larger is not ours.
constexpr qint64 recordSizeLimit = 1024 * 1024;
constexpr QLatin1StringView recordSuffix("-orderfiles");

/// One file on its way: written (or moved aside) under `temporary`, bound for `destination`,
/// for the order whose first group is `group`; `tag` proves the entry this user's program's own
/// for the record it lies in.
struct FileOnItsWay {
    QString temporary;
    QString destination;
    QString group;
    QString tag = {};

    QStringList fields() const { return {temporary, destination, group}; }
};

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

/// Whether something, a link included, is at \a path.
bool isTaken(const QString &path)
{
    struct stat status {};
    return ::lstat(nativePath(path).constData(), &status) == 0;
}

bool isRegularFile(const QString &path)
{
    struct stat status {};
    return ::lstat(nativePath(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

/// Makes a rename in \a folder last past a power failure, as the document's commit does.
void syncFolder(const QString &folder)
{
    OrderFilesFolder(folder).sync();
}

/// The folder of \a path by its real path, with no link in it; as given when the system does
/// not say.
QString realFolderOf(const QString &path)
{
    const QFileInfo info(path);
    const QString real = OrderFilesFolder(info.absolutePath()).realPath();
    return real.isEmpty() ? info.absolutePath() : real;
}

/// \a path in its folder's real path: what a record lists, so that settling it never needs a
/// link.
QString realPathOf(const QString &path)
{
    const QString folder = realFolderOf(path);
    return (folder.endsWith(u'/') ? folder : folder + u'/') + QFileInfo(path).fileName();
}

/// A free hidden name beside \a destination (a real path) for the file of \a group.
QString temporaryBeside(const QString &destination, const QString &group,
                        const OrderFilesFolder::Proof &proof)
{
    const QFileInfo info(destination);
    const QDir folder = info.absoluteDir();
    return folder.filePath(
        OrderFilesFolder(folder.path()).temporaryName(info.fileName(), group, proof));
}

/// Removes what a writer killed while writing \a temporary left beside it, and \a temporary
/// itself.
void removeTemporary(const QString &temporary)
{
    const QFileInfo info(temporary);
    OrderFilesFolder(info.absolutePath()).removeTemporary(info.fileName());
}

/// The record of the files of one run that are on their way: rewritten whole before each new
/// temporary file exists, removed once every file has its name. Files an earlier run left that
/// could not be settled stay listed with them, and alone in it at the end. Without a path it
/// keeps nothing.
class FilesRecord {
public:
    FilesRecord(QString path, const OrderFilesFolder::Proof &proof, QList<FileOnItsWay> kept = {})
        : m_path(std::move(path))
        , m_identity(identityOf(m_path))
        , m_proof(proof)
        , m_kept(std::move(kept))
    {}

    /// What the tags of a record's entries speak of: the record at its real path, so that no
    /// entry proves itself in another record.
    static QString identityOf(const QString &path)
    {
        return path.isEmpty() ? QString() : realPathOf(path);
    }

    /// Lists \a file, tagged as this program's own; the system's word when the record could not
    /// be written. Entries an earlier record left keep the tags they came with.
    std::optional<QString> add(FileOnItsWay file)
    {
        file.tag = m_proof.entryTag(m_identity, file.fields());
        m_files.append(file);
        return write(m_kept + m_files);
    }

    /// This run's files.
    const QList<FileOnItsWay> &files() const { return m_files; }

    void remove()
    {
        if (m_path.isEmpty())
            return;
        if (!m_kept.isEmpty())
            write(m_kept);
        else if (isTaken(m_path))
            ::unlink(nativePath(m_path).constData());
    }

    /// What the record \a name in \a folder lists; nothing for one that is missing, too large,
    /// unreadable or no regular file of its own.
    static QList<FileOnItsWay> read(const OrderFilesFolder &folder, const QString &name)
    {
        QList<FileOnItsWay> files;
        const int descriptor = folder.openRegularFile(name);
        if (descriptor < 0)
            return files;
        QFile file;
        struct stat status {};
        if (::fstat(descriptor, &status) != 0 || status.st_size > recordSizeLimit ||
            !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(descriptor);
            return files;
        }
        const QJsonDocument document = QJsonDocument::fromJson(file.read(recordSizeLimit));
        for (const QJsonValue &entry : document.object().value(u"files"_s).toArray()) {
            const QJsonObject object = entry.toObject();
            files.append({object.value(u"temporary"_s).toString(),
                          object.value(u"destination"_s).toString(),
                          object.value(u"group"_s).toString(), object.value(u"tag"_s).toString()});
        }
        return files;
    }

private:
    std::optional<QString> write(const QList<FileOnItsWay> &listed) const
    {
        if (m_path.isEmpty())
            return std::nullopt;
        QJsonArray files;
        for (const FileOnItsWay &each : listed) {
            QJsonObject entry{{u"temporary"_s, each.temporary},
                              {u"destination"_s, each.destination},
                              {u"group"_s, each.group}};
            if (!each.tag.isEmpty())
                entry.insert(u"tag"_s, each.tag);
            files.append(entry);
        }
        return platform::replaceFileWith(m_path,
                                         QJsonDocument(QJsonObject{{u"files"_s, files}}).toJson());
    }

    QString m_path;
    QString m_identity;
    const OrderFilesFolder::Proof &m_proof;
    QList<FileOnItsWay> m_kept;
    QList<FileOnItsWay> m_files;
};

QString firstGroupOf(const PaymentInstruction &order)
{
    const QList<PaymentsGroup *> groups = order.childs();
    return groups.isEmpty() ? QString() : groups.first()->id().value_or(QString());
}

bool isSameFile(const QString &one, const QString &other)
{
    return realPathOf(one) == realPathOf(other);
}

/// The order of \a file that the document holds: one with its first group and destination.
const PaymentInstruction *orderOf(const FileOnItsWay &file, platform::ObjectContext &context)
{
    if (file.group.isEmpty())
        return nullptr;
    platform::FetchRequest request = PaymentsGroup::fetchRequest();
    request.predicate = platform::Predicate::format(u"id == %@"_s, QVariant(file.group));
    const auto groups = context.fetch(request);
    if (!groups)
        return nullptr;
    for (platform::ManagedObject *object : *groups) {
        const auto *group = dynamic_cast<PaymentsGroup *>(object);
        const PaymentInstruction *order = group ? group->instruction() : nullptr;
        if (order && !order->isDeleted() &&
            isSameFile(order->path().value_or(QString()), file.destination))
            return order;
    }
    return nullptr;
}

/// Where a record lies: the document's folder, the document's name in it, and the record as its
/// entries' tags name it.
struct RecordPlaces {
    const OrderFilesFolder &folder;
    QString document;
    QString record;
};

/// What a record's entry may do: the folder its files lie in, or why it may do nothing. A file
/// whose tag is not proven, or that lies outside the document's folder with an entry this
/// program did not write into this record, is only looked at, never moved or removed.
struct Judged {
    std::unique_ptr<OrderFilesFolder> folder;
    QString reason;
    bool proven = false;
    /// Whether the user may be shown where it lies: the entry is this program's own for this
    /// record, or the file lies in the document's own folder.
    bool nameable = false;
};

/// Whether \a path is absolute with no step that is empty, "." or "..": a path the kernel
/// walks as it reads.
bool isPlainAbsolutePath(const QString &path)
{
    if (!path.startsWith(u'/'))
        return false;
    const QStringList steps = path.mid(1).split(u'/');
    return std::all_of(steps.begin(), steps.end(), OrderFilesFolder::isPlainName);
}

/// A record is outside input: its entry may only give a temporary file that this user's program
/// wrote for that very name and group the name in the same folder, a name that is free and no
/// companion of the document; and outside the document's own folder only when this program
/// wrote the entry into this very record, so that a record handed over with a folder reaches
/// nothing beside it. A folder is reached by its real path alone, never through a link.
Judged judge(const FileOnItsWay &file, const RecordPlaces &places,
             const OrderFilesFolder::Proof &proof)
{
    if (!isPlainAbsolutePath(file.temporary) || !isPlainAbsolutePath(file.destination))
        return {nullptr, u"not a plain path"_s};
    const qsizetype temporarySlash = file.temporary.lastIndexOf(u'/');
    const qsizetype destinationSlash = file.destination.lastIndexOf(u'/');
    const QString folderPath = file.destination.left(destinationSlash);
    if (file.temporary.left(temporarySlash) != folderPath)
        return {nullptr, u"not one folder"_s};
    const QString temporary = file.temporary.mid(temporarySlash + 1);
    const QString destination = file.destination.mid(destinationSlash + 1);
    if (!OrderFilesFolder::hasTemporaryForm(temporary))
        return {nullptr, u"not a temporary name of this program"_s};
    auto folder = std::make_unique<OrderFilesFolder>(
        OrderFilesFolder::atRealPath(folderPath.isEmpty() ? u"/"_s : folderPath));
    if (!folder->isOpen())
        return {nullptr, u"no folder, or one reached through a link"_s};
    const bool documents = folder->isSameAs(places.folder);
    if (documents &&
        (destination == places.document || destination.startsWith(places.document + u'-')))
        return {nullptr, u"the document or its companion"_s};
    if (!documents && !proof.provesEntry(file.tag, places.record, file.fields()))
        return {std::move(folder), u"outside the document's folder, in no entry of this program"_s};
    const bool proven = proof.provesName(temporary, destination, file.group);
    return {std::move(folder), proven ? QString() : u"a tag this program cannot prove"_s, proven,
            true};
}

/// \a path, or when this run gave it already, the next free name with a counter after the
/// name's own ("Konto.xml", "Konto-1.xml", "Konto-2.xml", …).
QString unusedName(const QString &path, const QSet<QString> &given)
{
    if (!given.contains(path))
        return path;
    const QFileInfo info(path);
    const QString extension = info.suffix();
    QString base = extension.isEmpty() ? info.fileName() : info.completeBaseName();
    qint64 counter = 1;
    if (const qsizetype dash = base.lastIndexOf(u'-'); dash > 0) {
        bool number = false;
        const qint64 own = base.mid(dash + 1).toLongLong(&number);
        if (number && own > 0) {
            counter = own + 1;
            base.truncate(dash);
        }
    }
    const QDir folder = info.absoluteDir();
    for (;; ++counter) {
        const QString name = base + u'-' + QString::number(counter) +
                             (extension.isEmpty() ? QString() : u'.' + extension);
        const QString candidate = folder.filePath(name);
        if (!given.contains(candidate) && !isTaken(candidate))
            return candidate;
    }
}

bool writesFiles(const DebitAccount &account)
{
    return account.rawFormat() == qint32(DebitAccount::Format::iso) ||
           account.rawFormat() == qint32(DebitAccount::Format::dta);
}

/// Gives each written file its name; false when one could not take it (the record stays for
/// the next open then).
bool nameFiles(const QList<FileOnItsWay> &files)
{
    bool named = true;
    QSet<QString> folders;
    for (const FileOnItsWay &file : files) {
        if (std::rename(nativePath(file.temporary).constData(),
                        nativePath(file.destination).constData()) != 0) {
            qWarning("The payment-order file %s could not be named %s",
                     qUtf8Printable(file.temporary), qUtf8Printable(file.destination));
            named = false;
        }
        folders.insert(QFileInfo(file.destination).absolutePath());
    }
    for (const QString &folder : std::as_const(folders))
        syncFolder(folder);
    return named;
}

/// What settling a record left: the files that stay under their temporary names, as the record
/// lists them and as the user is told of them.
struct Settled {
    QList<FileOnItsWay> kept;
    QList<UnsettledOrderFile> unsettled;
};

Settled settle(const QString &record, platform::ObjectContext &context,
               const OrderFilesFolder::Proof &proof)
{
    Settled settled;
    if (record.isEmpty() || !record.endsWith(recordSuffix) || !isTaken(record))
        return settled;
    const QFileInfo recordInfo(record);
    const OrderFilesFolder documentFolder(recordInfo.absolutePath());
    const QString recordName = recordInfo.fileName();
    const RecordPlaces places{documentFolder, recordName.chopped(recordSuffix.size()),
                              FilesRecord::identityOf(record)};
    const auto keep = [&settled, &context](const FileOnItsWay &file, bool nameable) {
        const PaymentInstruction *order = orderOf(file, context);
        settled.kept.append(file);
        settled.unsettled.append({order ? order->name().value_or(QString()) : QString(),
                                  QFileInfo(file.destination).path(),
                                  QFileInfo(file.temporary).fileName(),
                                  QFileInfo(file.destination).fileName(), nameable});
    };
    // Each with the folder it was judged in, so that it is named there and nowhere else.
    std::vector<std::pair<FileOnItsWay, std::unique_ptr<OrderFilesFolder>>> named;
    for (const FileOnItsWay &file : FilesRecord::read(documentFolder, recordName)) {
        Judged judged = judge(file, places, proof);
        if (!judged.folder) {
            qWarning("The record %s names what is no file of the order step: %s -> %s (%s); "
                     "ignored",
                     qUtf8Printable(record), qUtf8Printable(file.temporary),
                     qUtf8Printable(file.destination), qUtf8Printable(judged.reason));
            continue;
        }
        const OrderFilesFolder &folder = *judged.folder;
        const QString temporary = QFileInfo(file.temporary).fileName();
        const QString destination = QFileInfo(file.destination).fileName();
        if (!judged.proven) {
            // Perhaps another user's file, or this user's under a key made anew since: it stays
            // as it is, and so does its entry, for the program that can prove it. Where the
            // document's order has its file under its name, this one is no file of the user's
            // to look for, and nothing is said.
            if (!folder.isRegularFile(temporary))
                continue;
            if (orderOf(file, context) && folder.isRegularFile(destination))
                settled.kept.append(file);
            else
                keep(file, judged.nameable);
        } else if (!folder.isRegularFile(temporary)) {
            folder.removeTemporary(temporary);
        } else if (!orderOf(file, context)) {
            folder.removeTemporary(temporary);
        } else if (folder.has(destination)) {
            // Never in the place of another file; the order's own file stays under its
            // temporary name.
            keep(file, true);
        } else {
            named.emplace_back(file, std::move(judged.folder));
        }
    }
    for (const auto &[file, folder] : named) {
        if (!folder->rename(QFileInfo(file.temporary).fileName(),
                            QFileInfo(file.destination).fileName()))
            keep(file, true);
        folder->sync();
    }
    for (const UnsettledOrderFile &file : std::as_const(settled.unsettled))
        qWarning("The payment-order file %s/%s keeps its temporary name instead of %s",
                 qUtf8Printable(file.folder), qUtf8Printable(file.temporaryName),
                 qUtf8Printable(file.destinationName));
    // Removed too when it is a link or anything else: the link itself goes, never what it names.
    if (settled.kept.isEmpty())
        documentFolder.remove(recordName);
    return settled;
}

} // namespace

QList<PaymentInstruction *> writePaymentOrders(const QList<Payment *> &payments,
                                               platform::ObjectContext &context, bool express,
                                               const InstructionFileWriter &writer,
                                               const PaymentOrderWriting &caller)
{
    // The orders, their groups, a file's path and the identifiers a file stores are all the
    // run changes of the payments; no verdict rests on them. What the caller is asked between
    // (where a file goes) may run dialogs, and is left to the change count.
    const auto ownChange = [&caller](auto &&change) {
        if (caller.verdicts)
            caller.verdicts->ownChanges(change);
        else
            change();
    };
    // Where each account's file goes is asked before anything changes: the questions may run
    // dialogs, during which the document may be written, and it must never hold an order
    // whose file is not written.
    QHash<const DebitAccount *, std::optional<QString>> destinations;
    QSet<QString> given;
    QList<Payment *> going;
    for (Payment *payment : payments) {
        const DebitAccount *account = payment->debitAccount();
        if (!account)
            continue;
        auto destination = destinations.find(account);
        if (destination == destinations.end()) {
            std::optional<QString> path;
            // An order whose account writes no file format would only look as if it were sent.
            if (!writesFiles(*account))
                caller.refused({InstructionFileWriter::Error::Kind::noFormat, 0, {}, {}, {}});
            else if ((path = caller.path(*account)))
                given.insert(*(path = unusedName(*path, given)));
            destination = destinations.insert(account, path);
        }
        if (*destination)
            going.append(payment);
    }
    if (going.isEmpty())
        return {};
    QList<PaymentInstruction *> orders;
    ownChange([&] { orders = makePaymentInstructions(going, context, express); });
    going = {};

    // What an earlier run could not give its name is finished first: this run's record takes
    // its place.
    const OrderFilesFolder::Proof proof;
    FilesRecord record(caller.record, proof, settle(caller.record, context, proof).kept);
    const auto takeBack = [&] {
        for (const FileOnItsWay &file : record.files())
            removeTemporary(file.temporary);
        record.remove();
    };
    for (PaymentInstruction *order : std::as_const(orders)) {
        const QString path = destinations.value(order->debitAccount()).value_or(QString());
        ownChange([&] { order->setPath(path); });
        const QString group = firstGroupOf(*order);
        const QString destination = realPathOf(path);
        const FileOnItsWay file{temporaryBeside(destination, group, proof), destination, group};
        // Listed before it exists, so that a kill while it is written leaves nothing unlisted.
        platform::Expected<void, InstructionFileWriter::Error> result;
        if (const std::optional<QString> failure = record.add(file))
            result = platform::Unexpected(InstructionFileWriter::Error{
                InstructionFileWriter::Error::Kind::file, 0, *failure, {}, {}});
        else
            // The writer asks for the verdicts before it changes anything.
            ownChange([&] { result = writer.write(*order, file.temporary, caller.verdicts); });
        if (!result) {
            // Files of a failed run would look like payment files for payments that are open
            // again: sent to the bank and made anew, they would be paid twice.
            takeBack();
            for (PaymentInstruction *each : std::as_const(orders))
                deletePaymentOrder(each, context);
            caller.refused(result.error());
            return {};
        }
    }
    // The document holds the orders before any file has its name: killed in between, the next
    // open finds the record and gives the files their names, or removes them when the commit
    // did not happen.
    if (caller.commit && !caller.commit()) {
        takeBack();
        return {};
    }
    if (nameFiles(record.files()))
        record.remove();
    return orders;
}

// Deleting an order alone would leave its groups, and with them its payments, behind as if
// they were still prepared.
void deletePaymentOrder(PaymentInstruction *order, platform::ObjectContext &context)
{
    if (order->isDeleted())
        return;
    for (PaymentsGroup *group : order->childs())
        context.deleteObject(group);
    context.deleteObject(order);
}

bool deletePaymentOrdersWithFiles(const QList<PaymentInstruction *> &orders,
                                  platform::ObjectContext &context,
                                  const std::function<bool()> &commit, const QString &record)
{
    const OrderFilesFolder::Proof proof;
    FilesRecord aside(record, proof, settle(record, context, proof).kept);
    QList<FileOnItsWay> moved;
    for (PaymentInstruction *order : orders) {
        const QString path = order->path().value_or(QString());
        if (path.isEmpty() || !isTaken(path))
            continue;
        // Only a file is moved aside; a link in its place goes, as the file would.
        if (!isRegularFile(path)) {
            QFile::remove(path);
            continue;
        }
        const QString group = firstGroupOf(*order);
        const QString destination = realPathOf(path);
        const FileOnItsWay file{temporaryBeside(destination, group, proof), destination, group};
        if (aside.add(file) || std::rename(nativePath(file.destination).constData(),
                                           nativePath(file.temporary).constData()) != 0) {
            // Not aside: removed as before, at the small risk a kill brings here.
            QFile::remove(path);
            continue;
        }
        moved.append(file);
    }
    for (PaymentInstruction *order : orders)
        deletePaymentOrder(order, context);
    if (commit && !commit()) {
        // The document still holds the orders: their files go back.
        nameFiles(moved);
        aside.remove();
        return false;
    }
    for (const FileOnItsWay &file : std::as_const(moved))
        removeTemporary(file.temporary);
    aside.remove();
    return true;
}

QString paymentOrderFilesRecord(const QString &documentPath)
{
    return documentPath.isEmpty() ? QString() : documentPath + u"-orderfiles"_s;
}

QList<UnsettledOrderFile> settlePaymentOrderFiles(const QString &record,
                                                  platform::ObjectContext &context)
{
    // Without a record there is nothing to prove, and no key is read or made.
    if (record.isEmpty() || !isTaken(record))
        return {};
    return settle(record, context, OrderFilesFolder::Proof()).unsettled;
}

} // namespace tarnwick
