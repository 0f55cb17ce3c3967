#include <support/testenvironment.h>
#include "mainwindowfixture.h"
#include "printfixture.h"

#include <mainwindow/print/printpages.h>
#include <mainwindow/printer.h>

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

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
        test::printInto(printer, documents);
        printer.setPlaces(places);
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
    QStringList pageFiles;
    const auto printed = printer.print(
        u"PaymentsTemplate"_s, u"PaymentsPrintInfo"_s, [this, &pageFiles](const QString &file) {
            rendered.append(file);
            pageFiles = QDir(folder.path()).entryList(QDir::Files);
            return platform::Expected<QString, mintrel::TemplateError>(u"<p>Seite Eins</p>"_s);
        });
    ASSERT_TRUE(printed);
    EXPECT_EQ(rendered, QStringList{folder.filePath(u"PaymentsTemplate.html"_s)});
    ASSERT_EQ(documents.size(), 1);
    EXPECT_EQ(test::pdfText(documents.constFirst()).simplified(), u"Seite Eins"_s);
    // The page was written beside the template and is gone again.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{u"PaymentsTemplate.html"_s});
    EXPECT_TRUE(printer.cleanerLocations().isEmpty());
}

TEST_F(PrinterPlaces, WithoutAUserTemplateTheBuiltInOnePrintsFromACopyThatIsRemovedAfterwards)
{
    QStringList copyFiles;
    const auto printed = printer.print(
        u"PaymentsTemplate"_s, u"PaymentsPrintInfo"_s, [this, &copyFiles](const QString &file) {
            rendered.append(file);
            copyFiles = QFileInfo(file).dir().entryList(QDir::Files);
            return platform::Expected<QString, mintrel::TemplateError>(u"<p>Seite</p>"_s);
        });
    ASSERT_TRUE(printed);
    ASSERT_EQ(rendered.size(), 1);
    const QFileInfo templateCopy(rendered.constFirst());
    EXPECT_EQ(templateCopy.dir().dirName().size(), 36) << "a folder named by a UUID";
    EXPECT_EQ(templateCopy.dir().dirName(), templateCopy.dir().dirName().toUpper());
    EXPECT_TRUE(copyFiles.contains(u"style.css"_s)) << "the template's resources lie beside it";
    EXPECT_TRUE(copyFiles.contains(u"PaymentsTemplate.html"_s));
    EXPECT_FALSE(templateCopy.dir().exists()) << "the copy is removed after printing";
    EXPECT_EQ(Printer::sharedPageLayout().orientation(), QPageLayout::Landscape);
    ASSERT_EQ(documents.size(), 1);
    EXPECT_EQ(test::pdfText(documents.constFirst()).simplified(), u"Seite"_s);
}

TEST_F(PrinterPlaces, APrintCancelledInTheDialogPrintsNothingAndLeavesNothingBehind)
{
    writeTemplate("<p>Vorlage</p>");
    bool asked = false;
    printer.setDialog([&asked](QPrinter &, const Printer::Paint &) {
        asked = true;
        return false;
    });
    const auto printed =
        printer.print(u"PaymentsTemplate"_s, u"PaymentsPrintInfo"_s, [](const QString &) {
            return platform::Expected<QString, mintrel::TemplateError>(u"<p>Seite</p>"_s);
        });
    EXPECT_TRUE(printed);
    EXPECT_TRUE(asked);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{u"PaymentsTemplate.html"_s});
}

TEST(PrinterOutput, PrintsWithTheTemplatesOrientationMarginsAndStyleSheet)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString bundle = folder.filePath(u"Landscape.qzplugin"_s);
    ASSERT_TRUE(QDir().mkpath(bundle));
    const auto write = [&bundle](const QString &name, const QByteArray &text) {
        QFile file(QDir(bundle).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write(u"Info.plist"_s, R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>brevandor.tarnwick2.plugin</string>
<key>PaymentsTemplate</key><dict>
  <key>File Name</key><string>list.html</string>
  <key>Settings</key><dict>
    <key>Orientation</key><string>LANDSCAPE</string>
    <key>Left Margin</key><real>4</real>
    <key>Top Margin</key><real>3</real>
  </dict>
</dict></dict></plist>)");
    write(u"list.html"_s, "unused");
    write(u"style.css"_s, ".title { text-transform: uppercase; }");

    Printer printer;
    Printer::Places places;
    places.builtInPlugin = bundle;
    printer.setPlaces(places);
    QStringList documents;
    test::printInto(printer, documents);
    printer.setPlaces(places);
    QString templateCopy;
    const auto printed = printer.print(
        u"PaymentsTemplate"_s, u"PaymentsPrintInfo"_s, [&templateCopy](const QString &file) {
            templateCopy = file;
            return platform::Expected<QString, mintrel::TemplateError>(
                u"<link rel=\"stylesheet\" href=\"style.css\">"
                u"<p class=\"title\">Zahlungsliste</p>"_s);
        });
    ASSERT_TRUE(printed);
    ASSERT_EQ(documents.size(), 1);
    EXPECT_EQ(test::pdfText(documents.constFirst()).simplified(), u"ZAHLUNGSLISTE"_s)
        << "the style sheet beside the template applies";
    // A whole page, head and all, as the templates that come with the program are.
    const auto wholePage =
        printer.print(u"PaymentsTemplate"_s, u"PaymentsPrintInfo"_s, [](const QString &) {
            return platform::Expected<QString, mintrel::TemplateError>(
                u"<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                u"<link rel=\"stylesheet\" href=\"style.css\"></head>"
                u"<body><p class=\"title\">Zahlungsliste</p></body></html>"_s);
        });
    ASSERT_TRUE(wholePage);
    ASSERT_EQ(documents.size(), 2);
    EXPECT_EQ(test::pdfText(documents.at(1)).simplified(), u"ZAHLUNGSLISTE"_s)
        << "the style sheet linked in the page's own head applies";

    // A4 across, the first word 4 cm from the left edge and 3 cm below the top.
    const QString boxes = test::pdfText(documents.constFirst(), {u"-bbox"_s});
    const QRegularExpressionMatch page =
        QRegularExpression(u"<page width=\"([\\d.]+)\" height=\"([\\d.]+)\""_s).match(boxes);
    ASSERT_TRUE(page.hasMatch()) << boxes.toStdString();
    EXPECT_NEAR(page.captured(1).toDouble(), 841.9, 1);
    EXPECT_NEAR(page.captured(2).toDouble(), 595.3, 1);
    const QRegularExpressionMatch word =
        QRegularExpression(u"xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\""_s).match(boxes);
    ASSERT_TRUE(word.hasMatch());
    EXPECT_NEAR(word.captured(1).toDouble(), 4 * Printer::pointsPerCentimetre, 3);
    EXPECT_NEAR(word.captured(2).toDouble(), 3 * Printer::pointsPerCentimetre, 6);
    EXPECT_FALSE(QFileInfo(templateCopy).dir().exists());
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

TEST(PrinterOutput, PrintingOpensAPreviewOfThePagesOverTheWindow)
{
    QWidget window;
    auto *printer = new Printer(&window);
    Printer::Places places;
    places.builtInPlugin =
        test::fixturesFolder() + u"/../../resources/Plugins/Templates.qzplugin"_s;
    printer->setPlaces(places);
    bool previewed = false;
    bool painted = false;
    // The preview is modal: it is looked at once its loop runs, then closed without printing.
    QTimer::singleShot(0, &window, [&previewed, &window] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *preview = qobject_cast<QPrintPreviewDialog *>(widget);
                preview && preview->isVisible()) {
                previewed = preview->parentWidget() == &window;
                preview->reject();
            }
    });
    const auto printed =
        printer->print(u"PaymentsTemplate"_s, u"PaymentsPrintInfo"_s, [&painted](const QString &) {
            painted = true;
            return platform::Expected<QString, mintrel::TemplateError>(u"<p>Seite</p>"_s);
        });
    EXPECT_TRUE(printed) << "closing the preview is no error";
    EXPECT_TRUE(painted);
    EXPECT_TRUE(previewed);
    EXPECT_TRUE(printer->cleanerLocations().isEmpty());
}

TEST(PrinterOutput, TheTemplatesThatComeWithTheProgramPrintFromItsResources)
{
    Printer printer;
    QStringList documents;
    test::printInto(printer, documents);
    Printer::Places places = Printer::Places::standard();
    places.installedPlugin = {};
    places.templatesFolder.reset();
    printer.setPlaces(places);
    QString templateText;
    const auto printed = printer.print(
        u"PaymentInstructionTemplate"_s, u"PaymentInstructionPrintInfo"_s,
        [&templateText](const QString &file) {
            QFile copy(file);
            if (copy.open(QIODevice::ReadOnly))
                templateText = QString::fromUtf8(copy.readAll());
            return platform::Expected<QString, mintrel::TemplateError>(u"<p>Auftrag</p>"_s);
        });
    ASSERT_TRUE(printed);
    // The tests run in Swiss German: the template is the German one.
    QFile original(Printer::builtInTemplates + u"/de.lproj/PaymentInstructionTemplate.html"_s);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(templateText, QString::fromUtf8(original.readAll()));
    ASSERT_EQ(documents.size(), 1);
    EXPECT_EQ(test::pdfText(documents.constFirst()).simplified(), u"Auftrag"_s);
}

// Read back as text from the printed page, each label stands apart from its value and each
// column apart from the next (the cells keep their padding), and the tables keep their width.
TEST(PrinterOutput, ThePrintedOrderKeepsLabelsAndColumnsApart)
{
    test::PrintFixture fixture;
    const PaymentInstruction *instruction = fixture.sampleInstruction(fixture.samplePayments());
    Printer printer;
    QStringList documents;
    test::printInto(printer, documents);
    const auto printed = printer.print(
        u"PaymentInstructionTemplate"_s, u"PaymentInstructionPrintInfo"_s,
        [instruction](const QString &file) {
            return renderPaymentInstructionPage(file, *instruction, u"Finanzen 2024"_s);
        });
    ASSERT_TRUE(printed);
    ASSERT_EQ(documents.size(), 1);
    const QString text = test::pdfText(documents.constFirst()).simplified();
    const QString words = u' ' + text + u' ';
    for (const QString &apart : {u" Anzahl Zahlungen 2 "_s, u" Belastungskonto Geschäftskonto "_s,
                                 u" 0130 00 RF18 5390 "_s, u" Begünstigter Konto "_s})
        EXPECT_TRUE(words.contains(apart)) << apart.toStdString() << " in " << text.toStdString();

    // Every payments table spans the page: the right-aligned amount heading of each ends at the
    // right margin, whatever the width of its texts.
    const QString boxes = test::pdfText(documents.constFirst(), {u"-bbox"_s});
    const QRegularExpressionMatch page =
        QRegularExpression(u"<page width=\"([\\d.]+)\""_s).match(boxes);
    ASSERT_TRUE(page.hasMatch());
    QList<double> headingEnds;
    QRegularExpressionMatchIterator headings =
        QRegularExpression(u"xMax=\"([\\d.]+)\"[^>]*>Betrag</word>"_s).globalMatch(boxes);
    while (headings.hasNext())
        headingEnds.append(headings.next().captured(1).toDouble());
    ASSERT_EQ(headingEnds.size(), 2) << boxes.toStdString();
    EXPECT_NEAR(headingEnds[0], headingEnds[1], 2);
    EXPECT_GT(headingEnds[0], page.captured(1).toDouble() * 0.8);
}

} // namespace
} // namespace tarnwick
