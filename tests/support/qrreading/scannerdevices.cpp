#include "scannerdevices.h"

#include <qrreading/qrbillimagereader.h>

#include <support/testenvironment.h>

#include <QDir>
#include <QFile>
#include <QHash>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

namespace {

// The keys whose characters differ between a US keyboard and a Swiss German one: the US
// character, then the Swiss German one, with and without shift, as the keys are printed.
// "^", "`" and "¨" are dead keys on the Swiss keyboard.
const QString usKeys = u"`~!@#$^&*()-_=+yYzZ[{]}\\|;:'\"/?<>"_s;
const QString swissGermanKeys = u"§°+\"*ç&/()='?^`zZyYüè¨!$£öéäà-_;:"_s;
// What AltGr types on a Swiss keyboard, which a US computer does not take from it.
const QString swissAltGr = u"@#|[]{}\\~´€¬¢"_s;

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

QString valueOf(const QRBill &bill, QRBill::Field field)
{
    using Field = QRBill::Field;
    const auto address = [](const QRAddress &a, int part) {
        const QString parts[] = {a.type, a.name, a.addr1, a.addr2, a.postalCode, a.town, a.country};
        return parts[part];
    };
    const int index = static_cast<int>(field);
    if (index >= static_cast<int>(Field::creditorAddressType) &&
        index <= static_cast<int>(Field::creditorCountry))
        return address(bill.creditorAddress, index - static_cast<int>(Field::creditorAddressType));
    if (index >= static_cast<int>(Field::ultimateCreditorAddressType) &&
        index <= static_cast<int>(Field::ultimateCreditorCountry))
        return address(bill.ultimateCreditor,
                       index - static_cast<int>(Field::ultimateCreditorAddressType));
    if (index >= static_cast<int>(Field::ultimateDebtorAddressType) &&
        index <= static_cast<int>(Field::ultimateDebtorCountry))
        return address(bill.ultimateDebtor,
                       index - static_cast<int>(Field::ultimateDebtorAddressType));
    switch (field) {
    case Field::type:
        return bill.type;
    case Field::version:
        return bill.version;
    case Field::coding:
        return bill.coding;
    case Field::iban:
        return bill.iban;
    case Field::amount:
        return bill.amount;
    case Field::currency:
        return bill.currency;
    case Field::referenceType:
        return bill.referenceType;
    case Field::reference:
        return bill.referenceNumber;
    case Field::unstructuredMessage:
        return bill.addInfoUnstructed;
    case Field::trailer:
        return bill.addInfoTrailer;
    case Field::billingInformation:
        return bill.addInfoBillInfo;
    case Field::alternativeProcedure1:
        return bill.alternativeParamters;
    default:
        return {};
    }
}

// Bills written into the tests: names with "y" and "z", hyphens, a creditor reference.
QList<std::pair<QString, QStringList>> writtenBills()
{
    const QStringList biel = {u"SPC"_s,
                              u"0200"_s,
                              u"1"_s,
                              u"CH4431999123000889012"_s,
                              u"S"_s,
                              u"Robert Schneider AG"_s,
                              u"Rue du Lac"_s,
                              u"1268"_s,
                              u"2501"_s,
                              u"Biel"_s,
                              u"CH"_s,
                              u""_s,
                              u""_s,
                              u""_s,
                              u""_s,
                              u""_s,
                              u""_s,
                              u""_s,
                              u"1949.75"_s,
                              u"CHF"_s,
                              u"K"_s,
                              u"Pia Rutschmann"_s,
                              u"Grosse Marktgasse 28"_s,
                              u"9400 Rorschach"_s,
                              u""_s,
                              u""_s,
                              u"CH"_s,
                              u"QRR"_s,
                              u"210000000003139471430009017"_s,
                              u"Bestellung 15.6."_s,
                              u"EPD"_s};
    QStringList bern = biel;
    bern[3] = u"CH9300762011623852957"_s;
    bern[5] = u"Yvonne Zysset"_s;
    bern[6] = u"Zytgloggelaube"_s;
    bern[7] = u"4"_s;
    bern[8] = u"3011"_s;
    bern[9] = u"Bern"_s;
    bern[27] = u"SCOR"_s;
    bern[28] = u"RF18539007547034"_s;
    bern[29] = u"Yoga-Kurs"_s;
    QStringList lettered = biel;
    lettered[3] = u"CH9300762011623852957"_s;
    lettered[5] = u"Yvonne Zysset-Meyer"_s;
    lettered[27] = u"SCOR"_s;
    lettered[28] = u"RF49ZYSSET2026"_s;
    QStringList ebill = bern;
    ebill[5] = u"Anna Muster"_s;
    ebill[29] = QString();
    ebill << QString() << u"eBill/B/anna.muster@example.ch"_s;
    return {{u"biel (written)"_s, biel},
            {u"bern (written)"_s, bern},
            {u"lettered (written)"_s, lettered},
            {u"ebill (written)"_s, ebill}};
}

} // namespace

const char *nameOf(ScannerDevice device)
{
    switch (device) {
    case ScannerDevice::swissGermanOnSwissGerman:
        return "Swiss German on Swiss German";
    case ScannerDevice::usOnUS:
        return "US on US";
    case ScannerDevice::usOnSwissGerman:
        return "US on Swiss German";
    case ScannerDevice::usOnSwissGermanDropping:
        return "US on Swiss German, dropping";
    case ScannerDevice::swissGermanOnUS:
        return "Swiss German on US";
    case ScannerDevice::usOnSwissGermanLosingDeadKeys:
        return "US on Swiss German, dead keys lost";
    }
    return "";
}

bool isRight(ScannerDevice device)
{
    return device == ScannerDevice::swissGermanOnSwissGerman || device == ScannerDevice::usOnUS;
}

bool onUSComputer(ScannerDevice device)
{
    return device == ScannerDevice::usOnUS || device == ScannerDevice::swissGermanOnUS;
}

const char *nameOf(LineEnd lineEnd)
{
    switch (lineEnd) {
    case LineEnd::enter:
        return "Enter";
    case LineEnd::crLF:
        return "CR LF";
    case LineEnd::tab:
        return "Tab";
    case LineEnd::bar:
        return "|";
    }
    return "";
}

QString typedByUSDevice(const QString &text, bool dropping, bool losingDeadKeys)
{
    QString typed;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar character = text[index];
        if (character == scannerReturn || character == u'\t') {
            typed += character;
            continue;
        }
        if (character.unicode() >= 0x80) {
            if (!dropping)
                typed += character;
            continue;
        }
        const qsizetype key = usKeys.indexOf(character);
        const QChar arrived = key >= 0 ? swissGermanKeys[key] : character;
        if (QString(u"^`¨"_s).contains(arrived) && index + 1 < text.size()) {
            if (const auto letter = joined(arrived, text[index + 1])) {
                typed += *letter;
                ++index;
                continue;
            }
            if (text[index + 1] == u' ')
                ++index;
            else if (losingDeadKeys)
                continue;
        } else if (QString(u"^`¨"_s).contains(arrived) && losingDeadKeys) {
            continue;
        }
        typed += arrived;
    }
    return typed;
}

QString typedBySwissDevice(const QString &text)
{
    const QString letters = u"âêîôûÂÊÎÔÛàèìòùÀÈÌÒÙäëïöüÄËÏÖÜ"_s;
    QString typed;
    for (const QChar character : text) {
        if (character == scannerReturn || character == u'\t') {
            typed += character;
        } else if (const qsizetype key = swissGermanKeys.indexOf(character); key >= 0) {
            typed += usKeys[key];
        } else if (swissAltGr.contains(character)) {
            continue;
        } else if (character.unicode() < 0x80) {
            typed += character;
        } else if (const qsizetype letter = letters.indexOf(character); letter >= 0) {
            typed += usKeys[swissGermanKeys.indexOf(u"^`¨"_s[letter / 10])];
            typed += u"aeiouAEIOU"_s[letter % 10];
        }
    }
    return typed;
}

QString scannerKeys(ScannerDevice device, const QStringList &lines, LineEnd lineEnd)
{
    QString text;
    switch (lineEnd) {
    case LineEnd::enter:
        for (const QString &line : lines)
            text += line + scannerReturn;
        break;
    case LineEnd::crLF:
        for (const QString &line : lines)
            text += line + scannerReturn + scannerReturn;
        break;
    case LineEnd::tab:
        for (const QString &line : lines)
            text += line + u'\t';
        break;
    case LineEnd::bar:
        text = lines.join(u'|') + scannerReturn;
        break;
    }
    switch (device) {
    case ScannerDevice::swissGermanOnSwissGerman:
    case ScannerDevice::usOnUS:
        return text;
    case ScannerDevice::usOnSwissGerman:
        return typedByUSDevice(text, false);
    case ScannerDevice::usOnSwissGermanDropping:
        return typedByUSDevice(text, true);
    case ScannerDevice::swissGermanOnUS:
        return typedBySwissDevice(text);
    case ScannerDevice::usOnSwissGermanLosingDeadKeys:
        return typedByUSDevice(text, false, true);
    }
    return text;
}

QList<std::pair<QString, QStringList>> sampleBills()
{
    QList<std::pair<QString, QStringList>> bills;
    QStringList files;
    if (const QString shared = testDataFolder(); !shared.isEmpty())
        for (const QString &name : QDir(shared + u"/qrbill"_s).entryList({u"*.payload.txt"_s}))
            files.append(shared + u"/qrbill/"_s + name);
    const QString own = fixturesFolder() + u"/qrbill"_s;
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
    bills.append(writtenBills());
    return bills;
}

ScannerOutcome outcomeOf(const std::optional<QRBill> &opened, const QList<QRBill::Field> &doubtful,
                         const QStringList &lines)
{
    if (!opened)
        return ScannerOutcome::refused;
    const auto bill = QRBill::fromLines(lines);
    if (!bill)
        return ScannerOutcome::wrong;
    for (int index = 0; index <= static_cast<int>(QRBill::Field::alternativeProcedure1); ++index) {
        const auto field = static_cast<QRBill::Field>(index);
        if (valueOf(*opened, field) != valueOf(*bill, field) && !doubtful.contains(field))
            return ScannerOutcome::wrong;
    }
    return doubtful.isEmpty() ? ScannerOutcome::openedRight : ScannerOutcome::marked;
}

void ScannerTally::add(ScannerDevice device, LineEnd lineEnd, ScannerOutcome outcome)
{
    ++m_counts[static_cast<int>(device)][static_cast<int>(lineEnd)][static_cast<int>(outcome)];
}

int ScannerTally::count(ScannerDevice device, ScannerOutcome outcome) const
{
    int total = 0;
    for (const LineEnd lineEnd : lineEnds)
        total += m_counts[static_cast<int>(device)][static_cast<int>(lineEnd)]
                         [static_cast<int>(outcome)];
    return total;
}

QString ScannerTally::table() const
{
    QString table = u"device                              line end  right marked refused wrong\n"_s;
    for (const ScannerDevice device : scannerDevices) {
        for (const LineEnd lineEnd : lineEnds) {
            const int *counts = m_counts[static_cast<int>(device)][static_cast<int>(lineEnd)];
            table += QString::fromLatin1(nameOf(device)).leftJustified(36) +
                     QString::fromLatin1(nameOf(lineEnd)).leftJustified(10) +
                     u"%1 %2 %3 %4\n"_s.arg(counts[0], 5)
                         .arg(counts[1], 6)
                         .arg(counts[2], 7)
                         .arg(counts[3], 5);
        }
    }
    return table;
}

} // namespace tarnwick::test
