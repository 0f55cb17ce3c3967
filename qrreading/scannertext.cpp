#include "scannertext.h"

#include "scannercandidate.h"
#include "scannerchoice.h"
#include "scannerkeys.h"
#include "scannersigns.h"

#include <rules/postaltownnames.h>

#include <QRegularExpression>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using namespace detail;

constexpr char16_t returnMark = ScannerText::returnMark;

using Layout = ScannerText::Layout;
using Evidence = ScannerText::Evidence;
using Field = QRBill::Field;

// The bill of \a lines, with the form the standard gives billing information beside the rules
// every bill is checked by: it begins with two slashes, which a mixed-up layout changes ("//"
// arrives as "--" from a US device on a Swiss computer).
platform::Expected<QRBill, QRBill::Error> billOf(const QStringList &lines)
{
    auto bill = QRBill::fromLines(lines);
    if (bill && !bill->addInfoBillInfo.isEmpty() && !bill->addInfoBillInfo.startsWith(u"//"_s))
        return platform::Unexpected(
            QRBill::Error{QRBill::Error::Code::invalidField, 0, bill->addInfoBillInfo,
                          QRBill::Field::billingInformation, QRBill::Error::Problem::invalidValue});
    return bill;
}

// How far a reading came before it failed: the frame of the payload first, then the fields in
// their order.
int progress(const QRBill::Error &error)
{
    if (error.code != QRBill::Error::Code::invalidField)
        return -1;
    return static_cast<int>(error.field);
}

// Whether every Return in \a text follows a bar, and whether every run of them is even.
std::pair<bool, bool> returnRuns(const QString &text)
{
    bool afterBars = true;
    bool even = true;
    for (qsizetype index = 0; index < text.size();) {
        if (text[index] != returnMark) {
            ++index;
            continue;
        }
        const qsizetype start = index;
        while (index < text.size() && text[index] == returnMark)
            ++index;
        afterBars = afterBars && start > 0 && text[start - 1] == u'|' && index - start == 1;
        even = even && (index - start) % 2 == 0;
    }
    return {afterBars, even};
}

// The Swiss and Liechtenstein addresses of \a lines (\a told as far as a reading tells them)
// whose postal code the directory knows.
QList<PostalTown> postalTowns(const QStringList &lines, const QStringList &told,
                              const ScannerText::Context &context)
{
    QList<PostalTown> found;
    if (!context.towns)
        return found;
    static const QRegularExpression combined(u"^\\s*(\\d{4})\\s+(.+?)\\s*$"_s);
    for (const int first : {static_cast<int>(Field::creditorAddressType),
                            static_cast<int>(Field::ultimateCreditorAddressType),
                            static_cast<int>(Field::ultimateDebtorAddressType)}) {
        const QString country = lines.value(first + 6).trimmed().toUpper();
        if (country != u"CH"_s && country != u"LI"_s)
            continue;
        int line = first + 5;
        QString code = lines.value(first + 4).trimmed();
        static const QRegularExpression townOnly(u"^\\s*(.*?)\\s*$"_s);
        QRegularExpressionMatch match = townOnly.match(lines.value(line));
        if (lines.value(first).trimmed().toUpper() == u"K"_s) {
            line = first + 3;
            match = combined.match(lines.value(line));
            if (!match.hasMatch())
                continue;
            code = match.captured(1);
        }
        const int townPart = match.lastCapturedIndex();
        PostalTown postal;
        postal.address = first;
        postal.field = static_cast<Field>(line);
        postal.town = match.captured(townPart);
        // A reading's told lines are its lines but where it guessed.
        postal.told = told.value(line, lines.value(line))
                          .mid(match.capturedStart(townPart), match.capturedLength(townPart));
        if (code.isEmpty() || postal.town.isEmpty())
            continue;
        // The names a directory's towns go by, as the rest of the program knows them.
        postal.names = PostalTownNames(context.towns(code));
        if (postal.names.isEmpty())
            continue;
        found.append(postal);
    }
    return found;
}

// Whether \a town is \a name, or begins with it and a district's number or a quarter.
bool namesTown(const QString &town, const QString &name)
{
    return PostalTownNames::isName(town, name, PostalTownNames::Spelling::exact);
}

bool sameLetter(QChar one, QChar other)
{
    return one.toCaseFolded() == other.toCaseFolded();
}

// The other character an untold one of a US device on a Swiss \a computer may be: the sign
// for a letter, the letter for a sign.
QChar otherOf(QChar character, Layout computer)
{
    if (const Key *key = keyOfSwiss(character.unicode(), computer))
        return QChar(key->us);
    if (const Key *key = keyOfUS(character.unicode()))
        return QChar(charOf(*key, computer));
    return character;
}

// Whether the reading's town \a postal may be \a name: the same but where the reading does not
// tell a character, which may be the other it stands for, or, \a loses, where a character that
// the device cannot type was lost.
bool mayBe(const PostalTown &postal, const QString &name, Layout computer, bool loses)
{
    if (namesTown(postal.town, name))
        return true;
    if (postal.told.contains(untold) && postal.town.size() >= name.size()) {
        bool same = postal.town.size() == name.size() || postal.town[name.size()] == u' ';
        for (qsizetype index = 0; same && index < name.size(); ++index)
            same = sameLetter(postal.town[index], name[index]) ||
                   (index < postal.told.size() && postal.told[index] == untold &&
                    sameLetter(otherOf(postal.town[index], computer), name[index]));
        if (same)
            return true;
    }
    if (!loses)
        return false;
    // What a device cannot type is what it types with AltGr or what lies beyond ASCII.
    static const QString altGr = u"@#|[]{}\\~€"_s;
    qsizetype at = 0;
    for (const QChar character : name) {
        if (at < postal.town.size() && sameLetter(postal.town[at], character))
            ++at;
        else if (character.unicode() < 0x80 && !altGr.contains(character))
            return false;
    }
    return at == postal.town.size();
}

// Whether the directory lists the town of \a postal under its postal code.
bool isListed(const PostalTown &postal)
{
    // Accents count: they are what a mix-up changes.
    return postal.names.lists(postal.town, PostalTownNames::Spelling::exact);
}

QList<Field> townsAgainstPostalCodes(const QList<PostalTown> &towns)
{
    QList<Field> fields;
    for (const PostalTown &postal : towns)
        if (!isListed(postal))
            fields.append(postal.field);
    return fields;
}

// Whether a reading is possible: the computer's layout is the keyboard map in use, or it is not
// known for certain and any mix-up may be.
bool weighed(MixUp mixUp, const ScannerText::Context &context)
{
    return !context.computerIsKeyboardMap || context.computer == Layout::unknown ||
           mixUp.computer == context.computer;
}

// Every way of reading \a text on the computer of \a context, as typed first; \a impossible
// tells whether a mix-up was ruled out by a character it cannot type.
QList<Candidate> candidatesOf(const QString &text, const ScannerText::Context &context,
                              bool &impossible)
{
    impossible = false;
    QList<Candidate> candidates;
    const auto add = [&](MixUp mixUp, const QString &meant, const QString &told,
                         bool mayHaveDropped, bool losesCharacters) -> Candidate & {
        Candidate candidate;
        candidate.device = mixUp.device;
        candidate.computer = mixUp.computer;
        candidate.lines = ScannerText::typedLines(meant);
        candidate.told = told.isNull() ? candidate.lines : ScannerText::typedLines(told);
        candidate.bill = billOf(candidate.lines);
        if (candidate.bill) {
            candidate.towns = postalTowns(candidate.lines, candidate.told, context);
            candidate.unlistedTowns = townsAgainstPostalCodes(candidate.towns);
        }
        candidate.mayHaveDropped = mayHaveDropped;
        candidate.losesCharacters = losesCharacters;
        // Any field may have lost characters, and nothing shows which.
        if (losesCharacters)
            candidate.uncertain = filledTextFields(candidate.lines);
        candidates.append(candidate);
        return candidates.last();
    };
    add({context.computer, context.computer}, text, QString(), false, false);
    for (const MixUp mixUp : mixUps) {
        if (!weighed(mixUp, context))
            continue;
        if (mixUp.device != Layout::us && mixUp.computer != Layout::us) {
            add(mixUp, undoSwissOnSwiss(text, mixUp), QString(), false, false);
            continue;
        }
        if (mixUp.computer == Layout::us) {
            // What a Swiss device types with AltGr does not arrive.
            if (const auto meant = undoSwissOnUS(text, mixUp))
                add(mixUp, *meant, QString(), false, true);
            else
                impossible = true;
            continue;
        }
        // A device that passes on what its layout lacks, and one that drops it; where the
        // text holds nothing beyond ASCII, the two read alike and it may have dropped. Either
        // may lose what it types on a Swiss dead key ("=", "+", "]") before a letter the dead
        // key does not join, and nothing shows where.
        QString told;
        bool possible = false;
        if (mayBePassedOn(text)) {
            if (const auto meant = undoUSOnSwiss(text, mixUp, true, told)) {
                add(mixUp, *meant, told, false, true);
                possible = true;
            }
        }
        if (const auto meant = undoUSOnSwiss(text, mixUp, false, told)) {
            add(mixUp, *meant, QString(), true, true);
            possible = true;
        }
        impossible = impossible || !possible;
    }
    return candidates;
}

// Whether the text as typed, \a asTyped, which the evidence leaves possible, shows by its signs
// that one of the other \a possible readings onto the keyboard map is the likelier: signs
// between letters where a Swiss device on a US map typed letters ("B'ckerei Y[rcher"), or
// letters that the other Swiss layout's keys give in place of those that fit ("Zèrcher").
bool showsAnotherLayout(const Candidate &asTyped, const QList<const Candidate *> &possible)
{
    return std::any_of(possible.cbegin(), possible.cend(), [&](const Candidate *candidate) {
        if (candidate == &asTyped || candidate->computer != asTyped.computer)
            return false;
        if (!lettersForSigns(asTyped.lines, {candidate->device, candidate->computer}).isEmpty())
            return true;
        if (oddSignsInWords(candidate->lines) < oddSignsInWords(asTyped.lines))
            return true;
        return candidate->device != Layout::us && candidate->computer != Layout::us &&
               holdsSwappedLetterOutOfPlace(asTyped.lines);
    });
}

// The readings of \a valid that the postal directory rules out: at an address where another
// reading's town is one that the directory lists under its postal code, the reading's town
// cannot be any of its own code's.
QList<const Candidate *> ruledOutByDirectory(const QList<const Candidate *> &valid)
{
    QList<int> listedAddresses;
    for (const Candidate *candidate : valid)
        for (const PostalTown &postal : candidate->towns)
            if (isListed(postal))
                listedAddresses.append(postal.address);
    QList<const Candidate *> ruledOut;
    for (const Candidate *candidate : valid)
        for (const PostalTown &postal : candidate->towns) {
            if (!listedAddresses.contains(postal.address))
                continue;
            const bool possible = std::any_of(
                postal.names.names().cbegin(), postal.names.names().cend(),
                [&](const QString &name) {
                    return mayBe(postal, name, candidate->computer, candidate->losesCharacters);
                });
            if (!possible && !ruledOut.contains(candidate))
                ruledOut.append(candidate);
        }
    return ruledOut;
}

// What the text as typed, \a asTyped, proves of its device on a keyboard map read and known,
// \a valid being its readings that are bills and \a possible those the evidence leaves: that it
// typed with the map where every mix-up onto the map is ruled out; that it did not where the
// text as typed is and a mix-up's reading is a bill, or where the text as typed stays possible
// but its signs make another layout's reading onto the map the likelier, which a proof cannot
// outweigh (a scanner set anew while the program runs). A text that a mix-up may have typed as
// well proves nothing, whatever its signs; so does one whose town the directory contradicts as
// typed, which a device that loses letters types whatever its layout ("8005 ZRICH").
Evidence evidenceOf(const Candidate &asTyped, const QList<const Candidate *> &valid,
                    const QList<const Candidate *> &possible, const ScannerText::Context &context)
{
    if (!context.computerIsKeyboardMap || context.computer == Layout::unknown)
        return Evidence::none;
    const bool typedPossible = possible.contains(&asTyped);
    if (typedPossible && possible.size() == 1 && asTyped.unlistedTowns.isEmpty())
        return Evidence::typedWithTheMap;
    if (!typedPossible &&
        std::any_of(valid.cbegin(), valid.cend(),
                    [&](const Candidate *candidate) { return candidate != &asTyped; }))
        return Evidence::notTypedWithTheMap;
    if (typedPossible && showsAnotherLayout(asTyped, possible))
        return Evidence::notTypedWithTheMap;
    return Evidence::none;
}

// Why \a text, of whose \a candidates the evidence leaves none, gives no bill.
ScannerText::Refusal refusalOf(const QString &text, const QList<Candidate> &candidates,
                               const ScannerText::Context &context, Evidence evidence)
{
    using Refusal = ScannerText::Refusal;
    const Candidate &asTyped = candidates.first();
    // Where another layout's reading comes further than the text as typed, the layout is the
    // likelier fault.
    for (const Candidate &candidate : candidates)
        if (progress(candidate.bill.error()) > progress(asTyped.bill.error()))
            return Refusal{Refusal::Reason::keyboardLayout, {}, candidate.device, evidence};
    // A Swiss device types "|" with AltGr, which a US computer does not take: the lines run
    // together.
    if ((context.computer == Layout::us || context.computer == Layout::unknown) &&
        text.startsWith(u"SPC0200"_s, Qt::CaseInsensitive))
        return Refusal{Refusal::Reason::keyboardLayout, {}, Layout::swissGerman, evidence};
    return Refusal{Refusal::Reason::notABill, asTyped.bill.error(), Layout::unknown, evidence};
}

} // namespace

QStringList ScannerText::typedLines(const QString &text)
{
    static const QRegularExpression withBars(u"\r\n|[|\n\r\t]"_s);
    static const QRegularExpression withoutBars(u"\r\n|[\n\r\t]"_s);
    QString lines = text;
    while (lines.endsWith(returnMark))
        lines.chop(1);
    if (!lines.contains(returnMark))
        return lines.split(withBars, Qt::KeepEmptyParts);
    const auto [afterBars, even] = returnRuns(lines);
    if (afterBars) {
        lines.remove(returnMark);
        return lines.split(withBars, Qt::KeepEmptyParts);
    }
    // Returns separate the lines, so a bar is part of a line's text.
    lines.replace(even ? QString(2, returnMark) : QString(returnMark), u"\n"_s);
    return lines.split(withoutBars, Qt::KeepEmptyParts);
}

bool ScannerText::hasTrailer(const QString &text)
{
    const QStringList lines = typedLines(text);
    return std::any_of(lines.cbegin(), lines.cend(), [](const QString &line) {
        return line.compare(u"EPD"_s, Qt::CaseInsensitive) == 0;
    });
}

QString ScannerText::undoUSLayoutOnSwissGerman(const QString &text)
{
    QString meant = text;
    for (QChar &character : meant)
        if (const Key *key = keyOfSwiss(character.unicode(), Layout::swissGerman))
            character = QChar(key->us);
    return meant;
}

std::optional<ScannerText::Reading> ScannerText::readLaterLines(const Reading &opened,
                                                                const QString &text,
                                                                const QString &later,
                                                                const Context &context)
{
    const auto isLineEnd = [](QChar character) {
        return isSeparator(character) || character == u'|' || character == u'£';
    };
    if (later.isEmpty() || !isLineEnd(later.back()))
        return std::nullopt;
    auto completed = read(text + later, context);
    // Only the same bill with more lines, read with the same layout and no new doubt, is
    // taken: anything else would change what the user may already have checked.
    if (!completed || completed->device != opened.device ||
        completed->doubtfulFields != opened.doubtfulFields)
        return std::nullopt;
    const QRBill &before = opened.bill;
    QRBill same = completed->bill;
    if (before.addInfoBillInfo.isEmpty())
        same.addInfoBillInfo = before.addInfoBillInfo;
    if (before.alternativeParamters.isEmpty())
        same.alternativeParamters = before.alternativeParamters;
    if (same != before)
        return std::nullopt;
    const QString &billing = completed->bill.addInfoBillInfo;
    const QString &scheme = completed->bill.alternativeParamters;
    if ((before.addInfoBillInfo.isEmpty() && !billing.isEmpty() && !billing.startsWith(u"//"_s)) ||
        (before.alternativeParamters.isEmpty() && !scheme.isEmpty() && scheme.indexOf(u'/') <= 0))
        return std::nullopt;
    return *completed;
}

ScannerText::Layout ScannerText::layoutOf(const QLocale &inputLanguage)
{
    const bool swiss = inputLanguage.territory() == QLocale::Switzerland ||
                       inputLanguage.territory() == QLocale::Liechtenstein;
    if (swiss && inputLanguage.language() == QLocale::French)
        return Layout::swissFrench;
    if (swiss)
        return Layout::swissGerman;
    if (inputLanguage.territory() == QLocale::UnitedStates)
        return Layout::us;
    return Layout::unknown;
}

platform::Expected<ScannerText::Reading, ScannerText::Refusal>
ScannerText::read(const QString &text)
{
    return read(text, Context());
}

platform::Expected<ScannerText::Reading, ScannerText::Refusal>
ScannerText::read(const QString &text, const Context &context)
{
    bool ruledOut = false;
    const QList<Candidate> candidates = candidatesOf(text, context, ruledOut);
    const Candidate &asTyped = candidates.first();
    // Only hard evidence sets a reading aside: a character its device cannot type on the
    // computer (no candidate then), the bill's fixed form and check digits (no bill), and the
    // postal directory.
    QList<const Candidate *> valid;
    for (const Candidate &candidate : candidates)
        if (candidate.bill)
            valid.append(&candidate);
    const QList<const Candidate *> againstDirectory = ruledOutByDirectory(valid);
    QList<const Candidate *> possible;
    for (const Candidate *candidate : valid)
        if (!againstDirectory.contains(candidate))
            possible.append(candidate);
    // A reading the directory rules out is another bill than the readings it leaves.
    ruledOut = ruledOut || !againstDirectory.isEmpty();

    const bool typedPossible = possible.contains(&asTyped);
    const Evidence evidence = evidenceOf(asTyped, valid, possible, context);
    // A device that proved it types with the map is taken to, while the text leaves that
    // possible and shows nothing else.
    if (context.deviceProven && typedPossible && evidence != Evidence::notTypedWithTheMap)
        possible = {&asTyped};

    if (possible.isEmpty())
        return platform::Unexpected(refusalOf(text, candidates, context, evidence));

    ReadingChoice choice = chooseReading(asTyped, possible, context);
    // A sign between letters proves no more than its own field: where the reading it chose
    // changes others as well, only the fields with such signs are read with it, the rest as
    // typed, each named where the readings differ.
    std::optional<Candidate> signedFieldsOnly;
    if (typedPossible && choice.chosen != &asTyped) {
        if (const auto lines = withSignedFieldsOnly(asTyped, *choice.chosen)) {
            Candidate partly = *choice.chosen;
            partly.lines = *lines;
            partly.told = partly.lines;
            partly.bill = billOf(partly.lines);
            if (partly.bill) {
                partly.towns = postalTowns(partly.lines, partly.told, context);
                partly.unlistedTowns = townsAgainstPostalCodes(partly.towns);
                signedFieldsOnly = partly;
                choice.chosen = &*signedFieldsOnly;
            } else {
                choice.chosen = &asTyped;
            }
        }
    }
    return readingOf(choice, asTyped, possible, ruledOut, evidence);
}

} // namespace tarnwick
