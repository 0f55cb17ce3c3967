#include <resources/qttranslations.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

QString qtCancel()
{
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

TEST(QtTranslations, QtsOwnTextsFollowTheLanguageOfTheStringsTable)
{
    ASSERT_EQ(qtCancel(), u"Cancel"_s);
    {
        const std::unique_ptr<QTranslator> german = installQtTranslations({u"de-CH"_s});
        ASSERT_NE(german, nullptr) << "Qt's German translations are not installed";
        EXPECT_EQ(qtCancel(), u"Abbrechen"_s);
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open"), u"&Öffnen"_s);
    }
    // The translation goes with its translator.
    EXPECT_EQ(qtCancel(), u"Cancel"_s);
    // English needs none; a language the table lacks falls back to English as the table does.
    EXPECT_EQ(installQtTranslations({u"en-US"_s}), nullptr);
    EXPECT_EQ(installQtTranslations({u"ja-JP"_s}), nullptr);
    EXPECT_EQ(qtCancel(), u"Cancel"_s);
}

} // namespace
} // namespace tarnwick
