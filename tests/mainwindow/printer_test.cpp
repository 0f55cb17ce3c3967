#include "../support/testenvironment.h"

#include <mainwindow/printer.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

TEST(Printer, ReadsOrientationAndMarginsInCentimetres)
{
    const struct {
        QVariantMap info;
        QPageLayout::Orientation orientation;
        std::optional<double> top;
    } cases[] = {
        {{{u"Orientation"_s, u"LANDSCAPE"_s}}, QPageLayout::Landscape, std::nullopt},
        {{{u"orientation"_s, u"landscape"_s}, {u"topMargin"_s, 2.0}},
         QPageLayout::Landscape,
         2 * Printer::pointsPerCentimetre},
        {{{u"Orientation"_s, 1}, {u"Top Margin"_s, u"2"_s}}, QPageLayout::Portrait, std::nullopt},
        {{{u"Orientation"_s, u"sideways"_s}, {u"Top Margin"_s, 2.0}, {u"topMargin"_s, 5.0}},
         QPageLayout::Portrait,
         2 * Printer::pointsPerCentimetre},
    };
    for (const auto &c : cases) {
        const Printer::Settings settings = Printer::Settings::from(c.info);
        EXPECT_EQ(settings.orientation, c.orientation);
        EXPECT_EQ(settings.topMargin, c.top);
    }
    EXPECT_NEAR(*Printer::Settings::from(cases[1].info).topMargin, 56.6929134, 1e-6);
}

TEST(Printer, AMarginNotGivenStaysAsThePreviousPrintLeftIt)
{
    QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 20, 30, 40),
                       QPageLayout::Point);
    Printer::apply(Printer::Settings::from(QVariantMap{{u"Left Margin"_s, 1.0}}), layout);
    EXPECT_EQ(layout.orientation(), QPageLayout::Portrait);
    EXPECT_NEAR(layout.margins().left(), Printer::pointsPerCentimetre, 1e-9);
    EXPECT_EQ(layout.margins().top(), 20);
    EXPECT_EQ(layout.margins().right(), 30);
}

/// A printer whose installed plug-in names a template file that is gone, over a user's
/// templates folder.
class PrinterPlaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        Printer::Places places;
        places.installedPlugin = [this](const QString &) {
            Plugin::PluginInfo gone;
            gone.path = folder.filePath(u"Gone.qzplugin"_s);
            gone.content = {
                {u"PaymentsTemplate"_s, QVariantMap{{u"File Name"_s, u"PaymentsTemplate.html"_s}}}};
            return std::optional(gone);
        };
        places.templatesFolder = folder.path();
        places.builtInPlugin =
            test::fixturesFolder() + u"/../../resources/Plugins/Templates.qzplugin"_s;
        printer.setPlaces(places);
        printer.setOutput([this](const QString &path) { documents.append(path); });
    }

    void writeTemplate(const QByteArray &text) const
    {
        QFile file(folder.filePath(u"PaymentsTemplate.html"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir folder;
    Printer printer;
    QStringList documents;
    QStringList rendered;
};

TEST_F(PrinterPlaces, AUserTemplateComesBeforeTheBuiltInOneAndLeavesTheFolderAsItWas)
{
    writeTemplate("<p>Eigene Vorlage</p>");
    const auto printed =
        printer.print(u"PaymentsTemplate"_s, u"PaymentsPrintInfo"_s, [this](const QString &file) {
            rendered.append(file);
            return platform::Expected<QString, mintrel::TemplateError>(u"<p>Seite</p>"_s);
        });
    ASSERT_TRUE(printed);
    EXPECT_EQ(rendered, QStringList{folder.filePath(u"PaymentsTemplate.html"_s)});
    ASSERT_EQ(documents.size(), 1);
    EXPECT_TRUE(QFile::exists(documents.constFirst()));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{u"PaymentsTemplate.html"_s});
}

TEST_F(PrinterPlaces, WithoutAUserTemplateTheBuiltInOnePrints)
{
    const auto printed =
        printer.print(u"PaymentsTemplate"_s, u"PaymentsPrintInfo"_s, [this](const QString &file) {
            rendered.append(file);
            return platform::Expected<QString, mintrel::TemplateError>(u"<p>Seite</p>"_s);
        });
    ASSERT_TRUE(printed);
    ASSERT_EQ(rendered.size(), 1);
    EXPECT_TRUE(rendered.constFirst().endsWith(u"Templates.qzplugin/PaymentsTemplate.html"_s));
    EXPECT_EQ(Printer::sharedPageLayout().orientation(), QPageLayout::Landscape);
}

TEST_F(PrinterPlaces, ATemplateErrorPrintsNothingAndSaysWhere)
{
    writeTemplate("{{#if x}}");
    mintrel::TemplateError error;
    error.code = mintrel::TemplateError::Code::UnclosedBlock;
    error.file = u"PaymentsTemplate.html"_s;
    error.line = 1;
    const auto printed =
        printer.print(u"PaymentsTemplate"_s, u"PaymentsPrintInfo"_s, [&error](const QString &) {
            return platform::Expected<QString, mintrel::TemplateError>(platform::Unexpected(error));
        });
    ASSERT_FALSE(printed);
    EXPECT_EQ(printed.error().code, Printer::Error::Code::render);
    EXPECT_EQ(printed.error().detail, error.description());
    EXPECT_TRUE(documents.isEmpty());
}

} // namespace
} // namespace tarnwick
