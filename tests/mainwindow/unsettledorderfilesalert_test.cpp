#include <mainwindow/instructionfilealerts.h>
#include <resources/localizedstrings.h>
#include <ui/alertdescription.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>

#include <tuple>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

/// Whether \a text holds a character that breaks a line, vanishes or turns the text around it.
bool holdsControls(const QString &text)
{
    for (const char32_t character : text.toUcs4()) {
        switch (QChar::category(character)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            break;
        }
    }
    return false;
}

UnsettledOrderFile file(const QString &order, const QString &destination)
{
    return {order, u"/home/anna/Zahlungen"_s, u".tarnwick-order-3k2j-0123456789abcdef.part"_s,
            destination};
}

// Order and file names come from a document and its record, which someone may have handed over:
// the alert quotes each on its line, so that none reads as the program's own sentence, none
// breaks a line or turns the text, and none grows the alert past a screen's width.
TEST(UnsettledOrderFilesAlert, QuotesEachNameOnOneLineWithItsControlsMarked)
{
    const QString plain =
        describeUnsettledOrderFiles({file(u"Konto"_s, u"Zahlungen.xml"_s)}).informativeText;
    const qsizetype lines = plain.count(u'\n');
    const struct {
        const char *what;
        QString name;
        QString shown;
    } cases[] = {
        {"a line break", u"Konto\nBefore you send any order, call +41 44 000 00 00"_s,
         u"Konto⏎Before you send"_s},
        {"CR LF", u"Konto\r\nMuster"_s, u"Konto␍⏎Muster"_s},
        {"a tab and NUL", u"Konto\tA\u0000B"_s, u"Konto␉A␀B"_s},
        {"a line separator", u"Konto\u2028Muster"_s, u"Konto⟨U+2028⟩Muster"_s},
        {"a right-to-left override", u"Konto \u202Elmx.nelhaZ"_s, u"Konto ⟨U+202E⟩lmx.nelhaZ"_s},
        {"an isolate and a zero-width space", u"A\u2066B\u200BC"_s, u"A⟨U+2066⟩B⟨U+200B⟩C"_s},
        {"a C1 control", u"Konto\u0085Muster"_s, u"Konto⟨U+0085⟩Muster"_s},
        {"very long", u"Konto "_s + QString(5000, u'x') + u" Ende"_s, u"Konto xxx"_s},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.what);
        for (const bool asOrder : {true, false}) {
            const UnsettledOrderFile named =
                asOrder ? file(each.name, u"Zahlungen.xml"_s) : file({}, each.name);
            const QString text = describeUnsettledOrderFiles({named}).informativeText;
            EXPECT_EQ(text.count(u'\n'), lines) << text.toStdString();
            for (const QString &line : text.split(u'\n'))
                EXPECT_FALSE(holdsControls(line)) << line.toStdString();
            EXPECT_TRUE(text.contains(each.shown)) << text.toStdString();
            // Longer names lose their middle, their start and end still shown.
            EXPECT_LT(text.size(), plain.size() + 120) << text.toStdString();
        }
    }
    const QString longName = u"Konto "_s + QString(5000, u'x') + u" Ende"_s;
    const QString shortened =
        describeUnsettledOrderFiles({file(longName, u"Zahlungen.xml"_s)}).informativeText;
    EXPECT_TRUE(shortened.contains(u"Konto xxx"_s) && shortened.contains(u"xx…xx"_s) &&
                shortened.contains(u"xx Ende"_s))
        << shortened.toStdString();
}

// A name's own quote marks show marked, so that none can end the alert's quote and let the name
// go on in the program's voice ("Order “x” is fine. Call … before you send “y”"), in either
// language's quotes; a lone apostrophe, and a name without such marks, show as they are.
TEST(UnsettledOrderFilesAlert, NoQuoteMarkInANameEndsTheAlertsQuote)
{
    const struct {
        const char *what;
        QString name;
        QString shown;
    } cases[] = {
        {"English quotes", u"x” is fine. Call +41 44 000 00 00 before you send “y"_s,
         u"x⟨”⟩ is fine. Call +41 44 000 00 00 before you send ⟨“⟩y"_s},
        {"guillemets", u"x» ist in Ordnung. Rufen Sie +41 44 000 00 00 an «y"_s,
         u"x⟨»⟩ ist in Ordnung. Rufen Sie +41 44 000 00 00 an ⟨«⟩y"_s},
        {"German quotes", u"x“ ist gut „y"_s, u"x⟨“⟩ ist gut ⟨„⟩y"_s},
        {"ASCII and reversed quotes", u"x\" ok \"y ‟z"_s, u"x⟨\"⟩ ok ⟨\"⟩y ⟨‟⟩z"_s},
        {"look-alikes", u"a″b＂c〞d≫e《f"_s, u"a⟨″⟩b⟨＂⟩c⟨〞⟩d⟨≫⟩e⟨《⟩f"_s},
        {"two apostrophes for one quote", u"x’’ is fine ‘‘y"_s, u"x⟨’⟩⟨’⟩ is fine ⟨‘⟩⟨‘⟩y"_s},
        {"two ASCII apostrophes", u"x'' ok ''y"_s, u"x⟨'⟩⟨'⟩ ok ⟨'⟩⟨'⟩y"_s},
        {"doubled single guillemets and angles", u"x›› ok ‹‹y <<z ‚‚"_s,
         u"x⟨›⟩⟨›⟩ ok ⟨‹⟩⟨‹⟩y ⟨<⟩⟨<⟩z ⟨‚⟩⟨‚⟩"_s},
        {"an apostrophe beside a quote", u"x’” ok"_s, u"x⟨’⟩⟨”⟩ ok"_s},
        {"apostrophes alone", u"L’Atelier d'Anna, Miete Jan '25"_s,
         u"L’Atelier d'Anna, Miete Jan '25"_s},
        {"single quotes and signs", u"‹neu› ‘Ablage’ a<b>c"_s, u"‹neu› ‘Ablage’ a<b>c"_s},
        {"no quote at all", u"Konto 2026-03.xml"_s, u"Konto 2026-03.xml"_s},
    };
    // What is left of a line once the marks are taken out holds no quote mark of a name.
    const QRegularExpression marks(u"⟨[^⟩]*⟩"_s);
    const auto quoteMarks = [&marks](const QString &line) {
        QString left = line;
        left.remove(marks);
        QStringList found;
        for (const QString &mark :
             {u"“"_s, u"”"_s, u"«"_s, u"»"_s, u"„"_s, u"\""_s, u"‟"_s, u"″"_s, u"＂"_s, u"〞"_s,
              u"≫"_s, u"《"_s, u"’’"_s, u"‘‘"_s, u"''"_s, u"››"_s, u"‹‹"_s, u"<<"_s, u"‚‚"_s})
            for (qsizetype count = left.count(mark); count > 0; --count)
                found.append(mark);
        return found;
    };
    const QLocale before;
    for (const auto &[language, open, close] :
         {std::tuple{u"en_US"_s, u"“"_s, u"”"_s}, std::tuple{u"de_CH"_s, u"«"_s, u"»"_s}}) {
        QLocale::setDefault(QLocale(language));
        SCOPED_TRACE(qPrintable(language));
        const QString plain =
            describeUnsettledOrderFiles({file(u"Konto"_s, u"Zahlungen.xml"_s)}).informativeText;
        const QStringList plainLines = plain.split(u'\n');
        for (const auto &each : cases) {
            SCOPED_TRACE(each.what);
            for (const bool asOrder : {true, false}) {
                const UnsettledOrderFile named =
                    asOrder ? file(each.name, u"Zahlungen.xml"_s) : file({}, each.name);
                const QString text = describeUnsettledOrderFiles({named}).informativeText;
                EXPECT_TRUE(text.contains(open + each.shown + close)) << text.toStdString();
                const QStringList lines = text.split(u'\n');
                ASSERT_EQ(lines.size(), plainLines.size()) << text.toStdString();
                const QString plainLine =
                    asOrder ? plainLines.at(2)
                            : describeUnsettledOrderFiles({file({}, u"Zahlungen.xml"_s)})
                                  .informativeText.split(u'\n')
                                  .at(2);
                EXPECT_EQ(quoteMarks(lines.at(2)), quoteMarks(plainLine)) << text.toStdString();
            }
        }
    }
    QLocale::setDefault(before);
}

// A record may list any number of files: the alert names a few, counts the rest, counts without
// naming those a record names elsewhere, and its OK button stays on the screen.
TEST(UnsettledOrderFilesAlert, ListsAScreenfulCountsTheRestAndStaysOnTheScreen)
{
    QList<UnsettledOrderFile> files;
    const QString longName = QString(300, u'W') + u"\nBefore you send any order, call us"_s;
    for (int each = 0; each < 1504; ++each)
        files.append(
            {longName, u'/' + QString(200, u'f'),
             u".tarnwick-order-"_s + QString::number(each, 36) + u"-0123456789abcdef.part"_s,
             longName});
    for (int each = 0; each < 3; ++each)
        files.append({u"Elsewhere"_s, u"/home/anna/Elsewhere"_s, u".tarnwick-order-x-.part"_s,
                      u"Elsewhere.xml"_s, false});
    const AlertDescription alert = describeUnsettledOrderFiles(files);
    const QLocale locale;
    EXPECT_TRUE(alert.informativeText.contains(LocalizedStrings::formatValue(
        u"payments.order_files.unsettled.more"_s, locale.toString(1497))))
        << alert.informativeText.toStdString();
    EXPECT_TRUE(alert.informativeText.contains(LocalizedStrings::formatValue(
        u"payments.order_files.unsettled.elsewhere"_s, locale.toString(3))));
    EXPECT_FALSE(alert.informativeText.contains(u"Elsewhere"_s));
    EXPECT_EQ(alert.informativeText.count(u".tarnwick-order-"_s), 7);

    const std::unique_ptr<QMessageBox> shown = makeAlert(alert);
    shown->show();
    QApplication::processEvents();
    const QRect screen = shown->screen()->availableGeometry();
    ASSERT_EQ(shown->buttons().size(), 1);
    const QAbstractButton *ok = shown->buttons().first();
    const QRect button(ok->mapToGlobal(QPoint(0, 0)), ok->size());
    EXPECT_TRUE(screen.contains(button))
        << "screen " << screen.width() << "x" << screen.height() << ", alert " << shown->width()
        << "x" << shown->height() << ", OK at " << button.y();
    EXPECT_LE(shown->height(), screen.height());
    EXPECT_LE(shown->width(), screen.width());
}

} // namespace
} // namespace tarnwick
