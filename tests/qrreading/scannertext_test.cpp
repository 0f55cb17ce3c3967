#include <qrreading/qrbillimagereader.h>
#include <qrreading/scannertext.h>
#include <support/testenvironment.h>

#include <QDir>
#include <QFile>
#include <QHash>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using Reason = ScannerText::Refusal::Reason;

// The keys whose characters differ between a US keyboard and a Swiss German one: the US
// character, then the Swiss German one, with and without shift, as the keys are printed.
// "^", "`" and "¨" are dead keys on the Swiss keyboard.
const QString usKeys = u"`~!@#$^&*()-_=+yYzZ[{]}\\|;:'\"/?<>"_s;
const QString swissGermanKeys = u"§°+\"*ç&/()='?^`zZyYüè¨!$£öéäà-_;:"_s;
// The Swiss French keyboard differs from the Swiss German one in three keys only.
const QString swissFrenchKeys = u"§°+\"*ç&/()='?^`zZyYèü¨!$£éöàä-_;:"_s;
// What AltGr types on a Swiss keyboard, which a US computer does not take from it.
const QString swissAltGr = u"@#|[]{}\\~´€¬¢"_s;

enum class Device {
    right,
    usOnSwissGerman,
    usOnSwissGermanDropping,
    usOnSwissFrench,
    usOnSwissFrenchDropping,
    swissGermanOnUS,
    swissFrenchOnUS,
};

const char *nameOf(Device device)
{
    switch (device) {
    case Device::right:
        return "right layout";
    case Device::usOnSwissGerman:
        return "US on Swiss German";
    case Device::usOnSwissGermanDropping:
        return "US on Swiss German, dropping letters";
    case Device::usOnSwissFrench:
        return "US on Swiss French";
    case Device::usOnSwissFrenchDropping:
        return "US on Swiss French, dropping letters";
    case Device::swissGermanOnUS:
        return "Swiss German on US";
    case Device::swissFrenchOnUS:
        return "Swiss French on US";
    }
    return "";
}

// A Swiss dead key joined with a vowel, or nothing.
std::optional<QChar> joined(QChar dead, QChar vowel)
{
    const QString vowels = u"aeiouAEIOU"_s;
    const QHash<QChar, QString> letters{
        {u'^', u"âêîôûÂÊÎÔÛ"_s}, {u'`', u"àèìòùÀÈÌÒÙ"_s}, {u'¨', u"äëïöüÄËÏÖÜ"_s}};
    const qsizetype at = vowels.indexOf(vowel);
    if (at < 0 || !letters.contains(dead))
        return std::nullopt;
    return letters[dead][at];
}

// What a US device types on a Swiss computer for \a text: each ASCII character by its US key,
// read as the Swiss layout reads it (a dead key joined with the vowel after it, alone before a
// blank or anything else), and every other character passed on or dropped.
QString typedByUSDevice(const QString &text, const QString &swissKeys, bool dropping)
{
    QString typed;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar character = text[index];
        if (character.unicode() >= 0x80) {
            if (!dropping)
                typed += character;
            continue;
        }
        const qsizetype key = usKeys.indexOf(character);
        const QChar arrived = key >= 0 ? swissKeys[key] : character;
        if (QString(u"^`¨"_s).contains(arrived) && index + 1 < text.size()) {
            if (const auto letter = joined(arrived, text[index + 1])) {
                typed += *letter;
                ++index;
                continue;
            }
            if (text[index + 1] == u' ')
                ++index;
        }
        typed += arrived;
    }
    return typed;
}

// What a Swiss device types on a US computer for \a text: each character by its Swiss key read
// as the US layout reads it, a letter with an accent as its dead key and the vowel; what needs
// AltGr, or no key at all, does not arrive.
QString typedBySwissDevice(const QString &text, const QString &swissKeys)
{
    const QString letters = u"âêîôûÂÊÎÔÛàèìòùÀÈÌÒÙäëïöüÄËÏÖÜ"_s;
    QString typed;
    for (const QChar character : text) {
        if (const qsizetype key = swissKeys.indexOf(character); key >= 0) {
            typed += usKeys[key];
        } else if (swissAltGr.contains(character)) {
            continue;
        } else if (character.unicode() < 0x80) {
            typed += character;
        } else if (const qsizetype letter = letters.indexOf(character); letter >= 0) {
            typed += usKeys[swissKeys.indexOf(u"^`¨"_s[letter / 10])];
            typed += u"aeiouAEIOU"_s[letter % 10];
        }
    }
    return typed;
}

// The text \a device types for \a lines with \a separator between them.
QString typedBy(Device device, const QStringList &lines, const QString &separator)
{
    const QString text = lines.join(separator);
    switch (device) {
    case Device::right:
        return text;
    case Device::usOnSwissGerman:
        return typedByUSDevice(text, swissGermanKeys, false);
    case Device::usOnSwissGermanDropping:
        return typedByUSDevice(text, swissGermanKeys, true);
    case Device::usOnSwissFrench:
        return typedByUSDevice(text, swissFrenchKeys, false);
    case Device::usOnSwissFrenchDropping:
        return typedByUSDevice(text, swissFrenchKeys, true);
    case Device::swissGermanOnUS:
        return typedBySwissDevice(text, swissGermanKeys);
    case Device::swissFrenchOnUS:
        return typedBySwissDevice(text, swissFrenchKeys);
    }
    return text;
}

// Every real sample bill: the public ones and those kept with the tests, by name.
QList<std::pair<QString, QStringList>> sampleBills()
{
    QList<std::pair<QString, QStringList>> bills;
    QStringList files;
    if (const QString shared = test::testDataFolder(); !shared.isEmpty())
        for (const QString &name : QDir(shared + u"/qrbill"_s).entryList({u"*.payload.txt"_s}))
            files.append(shared + u"/qrbill/"_s + name);
    const QString own = test::fixturesFolder() + u"/qrbill"_s;
    for (const QString &name : QDir(own).entryList({u"*.payload.txt"_s}))
        files.append(own + u'/' + name);
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QStringList lines = QRBillImageReader::lines(QString::fromUtf8(file.readAll()));
        // The line break that ends the file's last line starts no line of the payload.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        bills.append({QDir(path).dirName(), lines});
    }
    return bills;
}

TEST(ScannerText, NoDeviceOpensABillThatDiffersFromThePayload)
{
    const auto samples = sampleBills();
    ASSERT_GE(samples.size(), 4);
    const Device devices[] = {
        Device::right,           Device::usOnSwissGerman,         Device::usOnSwissGermanDropping,
        Device::usOnSwissFrench, Device::usOnSwissFrenchDropping, Device::swissGermanOnUS,
        Device::swissFrenchOnUS,
    };
    for (const auto &[name, lines] : samples) {
        const auto payload = QRBill::fromLines(lines);
        ASSERT_TRUE(payload) << name.toStdString();
        for (const Device device : devices) {
            for (const QString &separator : {u"|"_s, u"\n"_s}) {
                SCOPED_TRACE(name.toStdString() + ", " + nameOf(device) +
                             (separator == u"|"_s ? ", bars" : ", line breaks"));
                const auto read = ScannerText::read(typedBy(device, lines, separator));
                // Opened right or refused, never wrong.
                if (read) {
                    EXPECT_EQ(*read, *payload);
                }
                // A device whose layout agrees and that types bars between the lines shows
                // it: every bill opens.
                if (device == Device::right && separator == u"|"_s) {
                    EXPECT_TRUE(read.has_value());
                }
            }
        }
    }
}

TEST(ScannerText, SplitsTheTextAtWhatTheDeviceTypesBetweenLines)
{
    const QString r(ScannerText::returnMark);
    const struct {
        QString text;
        QStringList lines;
    } cases[] = {
        // Pasted or typed without Returns: bars, line breaks and tabs.
        {u"SPC|0200||a b\tc\r\nd\re\nf|"_s,
         {u"SPC"_s, u"0200"_s, QString(), u"a b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, QString()}},
        {QString(), {QString()}},
        // A Return at the end ends the text and is no line.
        {u"SPC|0200|x"_s + r, {u"SPC"_s, u"0200"_s, u"x"_s}},
        // Returns between the lines: a bar is then text.
        {u"SPC"_s + r + u"0200"_s + r + r + u"a|b"_s + r,
         {u"SPC"_s, u"0200"_s, QString(), u"a|b"_s}},
        // CR LF as two Returns, an empty line as four.
        {u"SPC"_s + r + r + u"0200"_s + r + r + r + r + u"x"_s + r + r,
         {u"SPC"_s, u"0200"_s, QString(), u"x"_s}},
        // A bar and a Return after each line.
        {u"SPC|"_s + r + u"0200|"_s + r + u"|"_s + r + u"x"_s + r,
         {u"SPC"_s, u"0200"_s, QString(), u"x"_s}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ScannerText::typedLines(c.text), c.lines) << c.text.toStdString();
    EXPECT_TRUE(ScannerText::hasTrailer(u"SPC\r\nx\r\nepd\r\n"_s));
    EXPECT_FALSE(ScannerText::hasTrailer(u"SPC|EPDX|"_s));
}

// A bill as lines, with \a creditor and a QR reference.
QStringList billLines(const QString &creditor, const QString &town = u"Biel"_s)
{
    return {u"SPC"_s,
            u"0200"_s,
            u"1"_s,
            u"CH4431999123000889012"_s,
            u"S"_s,
            creditor,
            u"Rue du Lac"_s,
            u"1268"_s,
            u"2501"_s,
            town,
            u"CH"_s,
            QString(),
            QString(),
            QString(),
            QString(),
            QString(),
            QString(),
            QString(),
            u"1949.75"_s,
            u"CHF"_s,
            QString(),
            QString(),
            QString(),
            QString(),
            QString(),
            QString(),
            QString(),
            u"QRR"_s,
            u"210000000003139471430009017"_s,
            u"Bestellung 15.6."_s,
            u"EPD"_s};
}

QStringList lettered()
{
    QStringList lines = billLines(u"Yvonne Zysset-Meyer"_s);
    lines[3] = u"CH9300762011623852957"_s;
    lines[27] = u"SCOR"_s;
    lines[28] = u"RF49ZYSSET2026"_s;
    return lines;
}

QStringList wrongIBAN()
{
    QStringList lines = billLines(u"Yvonne Zysset"_s);
    lines[3] = u"CH4431999123000889013"_s;
    return lines;
}

TEST(ScannerText, OpensATextOnlyWhereItShowsTheLayoutOrEveryLayoutReadsTheSame)
{
    const struct {
        QString text;
        std::optional<Reason> refusal;
    } cases[] = {
        // Bars: no US device types them on a Swiss computer, no Swiss one on a US computer.
        {billLines(u"Zysset & Söhne"_s, u"Zürich"_s).join(u'|'), std::nullopt},
        // Line breaks: "Zürich" may be "Y[rich" from a US device, or "Yürich" passed on.
        {billLines(u"Robert Schneider AG"_s, u"Zürich"_s).join(u'\n'),
         Reason::keyboardLayoutUnsure},
        // ...unless a sign shows that no mixed-up device typed it.
        {billLines(u"Zysset @ Söhne"_s, u"Zürich"_s).join(u'\n'), std::nullopt},
        // Nothing that any layout types otherwise: every reading is the same bill.
        {billLines(u"Robert Schneider AG"_s).join(u'\n'), std::nullopt},
        // A US device on a Swiss computer, bars typed as pounds: "Zrich" may have lost its
        // "ü", so the text is not turned back.
        {typedByUSDevice(billLines(u"Robert Schneider AG"_s, u"Zrich"_s).join(u'|'),
                         swissGermanKeys, false),
         Reason::keyboardLayout},
        // ...and with a "ü" passed on: the layout is named, not the bill's form.
        {typedByUSDevice(billLines(u"Robert Schneider AG"_s, u"Zürich"_s).join(u'|'),
                         swissGermanKeys, false),
         Reason::keyboardLayout},
        // ...unless letters its layout lacks came through unchanged, and none could be a sign.
        {typedByUSDevice(billLines(u"Zysset Straße"_s).join(u'|'), swissGermanKeys, false),
         std::nullopt},
        // A bill whose reference holds a "Z" and a "Y": only one reading passes its check
        // digits. As typed, it opens; from a US device it is not turned back, for the device
        // may have dropped letters.
        {lettered().join(u'\n'), std::nullopt},
        {typedByUSDevice(lettered().join(u'\n'), swissGermanKeys, false), Reason::keyboardLayout},
        // A bill with a wrong IBAN from a US device: the layout is the likelier fault.
        {typedByUSDevice(wrongIBAN().join(u'|'), swissGermanKeys, false), Reason::keyboardLayout},
        // A text that is no bill in any layout says why.
        {u"SPC|0100|1"_s, Reason::notABill},
        {QString(), Reason::notABill},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.left(80).toStdString());
        const auto read = ScannerText::read(c.text);
        if (!c.refusal) {
            ASSERT_TRUE(read.has_value()) << int(read.error().reason);
            continue;
        }
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().reason, *c.refusal);
    }
    // Turned back, the names are the device's.
    const auto undone = ScannerText::read(
        typedByUSDevice(billLines(u"Zysset Straße"_s).join(u'|'), swissGermanKeys, false));
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->creditorAddress.name, u"Zysset Straße"_s);
}

} // namespace
} // namespace tarnwick
