#include <import/zrbdirectory.h>
#include <model/kindlists.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

TEST(KindLists, SelectablePaymentTypes)
{
    ASSERT_EQ(selectablePaymentViewTypes.size(), 5u);
    EXPECT_EQ(selectablePaymentViewTypes.at(4), PaymentViewType::qr);
    EXPECT_EQ(rawValue(selectablePaymentViewTypes.at(4)), 5);
    EXPECT_EQ(selectableTypeIndex(PaymentViewType::qr), 4);
    EXPECT_EQ(selectableTypeIndex(PaymentViewType::internationalCash), std::nullopt);
    EXPECT_EQ(paymentViewTypeTitleKey(PaymentViewType::qr), u"payment_details.metadata.types.qr"_s);
    EXPECT_EQ(selectableTypeForStoredValue(5), PaymentViewType::qr);
    EXPECT_EQ(selectableTypeForStoredValue(4), PaymentViewType::orange);
    EXPECT_EQ(selectableTypeForStoredValue(std::nullopt), PaymentViewType::orange);
    EXPECT_EQ(selectableTypeForStoredValue(9), PaymentViewType::orange);
}

TEST(KindLists, ChargeBearersFromImportedTexts)
{
    const QList<std::pair<QString, qint32>> csv = {
        {u" shar "_s, 3},  {u"\tDEBT"_s, 1}, {u"cred"_s, 2}, {u"SLEV\t"_s, 4},
        {u"CHG/OUR"_s, 0}, {u""_s, 0},       {u"sha"_s, 0},
    };
    for (const auto &[text, raw] : csv)
        EXPECT_EQ(rawChargeBearerFromCSV(text), raw) << text.toStdString();

    const QList<std::pair<std::optional<QString>, qint32>> zrb = {
        {u"chg/sha"_s, 3}, {u"CHG/OUR and more"_s, 1}, {u"CHG/BEN"_s, 2}, {u"anything"_s, 4},
        {u""_s, 4},        {std::nullopt, 0},
    };
    for (const auto &[text, raw] : zrb)
        EXPECT_EQ(rawChargeBearerFromZRB(text), raw) << text.value_or(u"<none>"_s).toStdString();
}

class ZRBDirectoryTest : public ::testing::Test {
protected:
    void touch(const QString &name)
    {
        QFile file(m_folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QUrl folder() const { return QUrl::fromLocalFile(m_folder.path()); }
    QUrl file(const QString &name) const { return QUrl::fromLocalFile(m_folder.filePath(name)); }

    QTemporaryDir m_folder;
};

TEST_F(ZRBDirectoryTest, AcceptsAFolderWithTheThreeDataFiles)
{
    for (const QString &name : {u"qblast.dbf"_s, u"qbopen.dbf"_s, u"qbarchiv.dbf"_s})
        touch(name);
    auto made = ZRBDirectory::make(folder());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->url(ZRBDirectory::File::categories), file(u"categories.xml"_s));
    touch(u"categories.xml"_s);
    EXPECT_TRUE(ZRBDirectory::make(folder()));
}

TEST_F(ZRBDirectoryTest, NamesTheFirstFileThatFails)
{
    touch(u"qbopen.dbf"_s);
    auto refused = ZRBDirectory::make(folder());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              (ZRBDirectory::Failure{ZRBDirectory::Error::invalidFile, file(u"qblast.dbf"_s)}));

    touch(u"qblast.dbf"_s);
    touch(u"qbarchiv.dbf"_s);
    QFile::remove(m_folder.filePath(u"qbopen.dbf"_s));
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(u"qbopen.dbf"_s));
    refused = ZRBDirectory::make(folder());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().url, file(u"qbopen.dbf"_s));
}

} // namespace
} // namespace tarnwick
