#include <model/supportfolder.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

TEST(SupportFolder, isNamedByTheApplicationElseItsIdentifier)
{
    EXPECT_EQ(supportFolderName(u"Tarnwick"_s, u"ch.brevandor"_s), u"Tarnwick"_s);
    EXPECT_EQ(supportFolderName(QString(), u"ch.brevandor"_s), u"ch.brevandor"_s);
    EXPECT_EQ(supportFolderName(QString(), QString()), u"Tarnwick 2"_s);
    const std::optional<QString> folder = applicationSupportFolderURL();
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(folder->endsWith(u"/"_s + QCoreApplication::applicationName()));
}

} // namespace
} // namespace tarnwick
