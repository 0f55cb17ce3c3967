#include "paymentorderfixture.h"

#include <paymentfiles/orderfilesfolder.h>
#include <paymentfiles/paymentorderwriting.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

void write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

QByteArray record(const QList<std::array<QString, 3>> &files)
{
    QJsonArray entries;
    for (const auto &[temporary, destination, group] : files)
        entries.append(QJsonObject{
            {u"temporary"_s, temporary}, {u"destination"_s, destination}, {u"group"_s, group}});
    return QJsonDocument(QJsonObject{{u"files"_s, entries}}).toJson();
}

/// Every file and link under \a folder with what it holds or names, never followed.
QMap<QString, QString> snapshot(const QString &folder)
{
    QMap<QString, QString> found;
    QDirIterator each(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (each.hasNext()) {
        const QFileInfo info = each.nextFileInfo();
        QFile file(info.filePath());
        found.insert(QDir(folder).relativeFilePath(info.filePath()),
                     info.isSymLink()                 ? u"-> "_s + info.symLinkTarget()
                     : info.isDir()                   ? u"folder"_s
                     : file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                                      : u"?"_s);
    }
    return found;
}

/// A name of the program's own form whose tag no key of this user made.
QString unprovenName(const OrderFilesFolder &folder, const QString &destination,
                     const QString &group)
{
    QString name = folder.temporaryName(destination, group);
    const qsizetype digit = name.size() - 6;
    name[digit] = name.at(digit) == u'0' ? u'1' : u'0';
    return name;
}

class OrderFilesRecord : public ::testing::Test, protected test::PaymentOrderFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir().mkpath(handed()) && QDir().mkpath(mine()));
    }

    /// A folder handed over with a document and its record.
    QString handed() const { return root() + u"/handed"_s; }
    /// A folder of the user's own beside it.
    QString mine() const { return root() + u"/mine"_s; }
    /// The test's folder by its real path, as the program writes records.
    QString root() const { return QFileInfo(m_root.path()).canonicalFilePath(); }
    QString recordPath() const { return handed() + u"/Konto.tarnwick-orderfiles"_s; }

    /// An order of the document, its file meant for \a path.
    void addOrder(const QString &name, const QString &group, const QString &path)
    {
        PaymentInstruction *made = order(debitAccount());
        made->setName(name);
        made->setPath(path);
        PaymentsGroup *first = this->group(made);
        first->setId(group);
    }

    QTemporaryDir m_root;
};

// A record is read from a folder someone handed over: it reaches only the document's own folder
// (never through a link, never by "..") unless this program wrote the entry into this very
// record, names nothing elsewhere, and says nothing of an order whose file lies under its name.
TEST_F(OrderFilesRecord, ReachesOnlyTheDocumentsOwnFolderAndNamesOnlyWhatLiesThere)
{
    ASSERT_EQ(::symlink(QFile::encodeName(mine()).constData(),
                        QFile::encodeName(handed() + u"/mine"_s).constData()),
              0);
    const OrderFilesFolder handedFolder(handed());
    const OrderFilesFolder mineFolder(mine());
    addOrder(u"Konto Muster"_s, u"GRP-1"_s, handed() + u"/Zahlungen.xml"_s);
    addOrder(u"Konto Lohn"_s, u"GRP-2"_s, handed() + u"/Lohn.xml"_s);
    addOrder(u"Konto Miete"_s, u"GRP-3"_s, mine() + u"/Miete.xml"_s);

    // A file of an order step of the user's, on its way for another document: its name is one
    // this user's program proves, known to whoever wrote the record.
    const QString pending = mineFolder.temporaryName(u"Bank.xml"_s, u"GRP-9"_s);
    ASSERT_NO_FATAL_FAILURE(write(mine() + u'/' + pending, "the user's order on its way"));
    // A co-worker's step left its file, and the order's file lies under its name all the same.
    const QString coworkers = unprovenName(handedFolder, u"Zahlungen.xml"_s, u"GRP-1"_s);
    ASSERT_NO_FATAL_FAILURE(write(handed() + u'/' + coworkers, "the co-worker's"));
    ASSERT_NO_FATAL_FAILURE(write(handed() + u"/Zahlungen.xml"_s, "the order's file"));
    // A file of the document's order that nothing proves, in the document's folder and beside
    // the user's own files.
    const QString unproven = unprovenName(handedFolder, u"Lohn.xml"_s, u"GRP-2"_s);
    ASSERT_NO_FATAL_FAILURE(write(handed() + u'/' + unproven, "unproven"));
    const QString unprovenMine = unprovenName(mineFolder, u"Miete.xml"_s, u"GRP-3"_s);
    ASSERT_NO_FATAL_FAILURE(write(mine() + u'/' + unprovenMine, "the user's own"));
    ASSERT_NO_FATAL_FAILURE(write(
        recordPath(),
        record({
            {handed() + u"/mine/"_s + pending, handed() + u"/mine/Bank.xml"_s, u"GRP-9"_s},
            {handed() + u"/../mine/"_s + pending, handed() + u"/../mine/Bank.xml"_s, u"GRP-9"_s},
            {mine() + u'/' + pending, mine() + u"/Bank.xml"_s, u"GRP-9"_s},
            {handed() + u'/' + coworkers, handed() + u"/Zahlungen.xml"_s, u"GRP-1"_s},
            {handed() + u'/' + unproven, handed() + u"/Lohn.xml"_s, u"GRP-2"_s},
            {mine() + u'/' + unprovenMine, mine() + u"/Miete.xml"_s, u"GRP-3"_s},
        })));
    const QMap<QString, QString> before = snapshot(root());

    const QList<UnsettledOrderFile> expected = {
        {{}, mine(), pending, u"Bank.xml"_s, false},
        {u"Konto Lohn"_s, handed(), unproven, u"Lohn.xml"_s, true},
        {u"Konto Miete"_s, mine(), unprovenMine, u"Miete.xml"_s, false},
    };
    // At every open alike, until the files are dealt with.
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        EXPECT_EQ(settlePaymentOrderFiles(recordPath(), *context), expected);
        EXPECT_EQ(snapshot(root()), before);
    }
}

} // namespace
} // namespace tarnwick
