#include <model/supportfolder.h>
#include <paymentfiles/orderfilesfolder.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

// The tag is what keeps a record handed over with a folder from pointing the program at files
// it did not write: it must prove the name, the destination and the group, and nothing else.
TEST(OrderFilesFolder, ProvesOnlyANameItsKeyTaggedForThatDestinationAndGroup)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const OrderFilesFolder orders(folder.path());
    const QString name = orders.temporaryName(u"Zahlungen.xml"_s, u"GRP-1"_s);
    EXPECT_TRUE(OrderFilesFolder::isTemporaryName(name, u"Zahlungen.xml"_s, u"GRP-1"_s));
    EXPECT_FALSE(OrderFilesFolder::isTemporaryName(name, u"Zahlungen-1.xml"_s, u"GRP-1"_s));
    EXPECT_FALSE(OrderFilesFolder::isTemporaryName(name, u"Zahlungen.xml"_s, u"GRP-2"_s));
    EXPECT_NE(orders.temporaryName(u"Zahlungen.xml"_s, u"GRP-1"_s), name);

    // Every digit of the tag counts: a well-formed name with another tag is not this program's.
    const qsizetype tagEnd = name.size() - qsizetype(QStringView(u".part").size());
    for (qsizetype digit = tagEnd - 16; digit < tagEnd; ++digit) {
        QString other = name;
        other[digit] = name.at(digit) == u'0' ? u'f' : u'0';
        SCOPED_TRACE(other.toStdString());
        EXPECT_TRUE(OrderFilesFolder::hasTemporaryForm(other));
        EXPECT_FALSE(OrderFilesFolder::isTemporaryName(other, u"Zahlungen.xml"_s, u"GRP-1"_s));
    }
    // An earlier version without a key gave names with no tag: the form, proving nothing.
    const QString untagged = u".tarnwick-order-abc-.part"_s;
    EXPECT_TRUE(OrderFilesFolder::hasTemporaryForm(untagged));
    EXPECT_FALSE(OrderFilesFolder::isTemporaryName(untagged, u"Zahlungen.xml"_s, u"GRP-1"_s));
    EXPECT_FALSE(OrderFilesFolder::hasTemporaryForm(u".tarnwick-order-abc.part"_s));
    // The random part is tagged too.
    QString moved = name;
    const qsizetype random = QStringView(u".tarnwick-order-").size();
    moved[random] = name.at(random) == u'a' ? u'b' : u'a';
    EXPECT_FALSE(OrderFilesFolder::isTemporaryName(moved, u"Zahlungen.xml"_s, u"GRP-1"_s));

    // A key made anew proves its own names and no longer the old ones.
    QFile key(
        QDir(applicationSupportFolderURL().value_or(QString())).filePath(u"orderfiles.key"_s));
    ASSERT_TRUE(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), 8);
    key.write(bytes);
    key.close();
    EXPECT_FALSE(OrderFilesFolder::isTemporaryName(name, u"Zahlungen.xml"_s, u"GRP-1"_s));
    const QString anew = orders.temporaryName(u"Zahlungen.xml"_s, u"GRP-1"_s);
    EXPECT_TRUE(OrderFilesFolder::isTemporaryName(anew, u"Zahlungen.xml"_s, u"GRP-1"_s));
    QFile kept(key.fileName());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), bytes);
}

} // namespace
} // namespace tarnwick
