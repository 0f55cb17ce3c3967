#include <resources/localizedstrings.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <latch>
#include <thread>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

// The member names spelt out independently of the generator.
QString expectedMemberName(const QString &key)
{
    const QStringList pieces = key.split(QRegularExpression(u"[._]"_s));
    QString name = pieces.first();
    for (qsizetype i = 1; i < pieces.size(); ++i)
        name += pieces.at(i).left(1).toUpper() + pieces.at(i).mid(1);
    return name;
}

struct KeyEntry {
    QString key;
    QStringList kinds;
};

QList<KeyEntry> allKeys()
{
    QList<KeyEntry> entries;
    QFile file(QString::fromUtf8(TARNWICK_STRINGS_KEYS));
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line == u"[direct]"_s)
            continue;
        QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
        entries.append({fields.takeFirst(), fields});
    }
    return entries;
}

QJsonObject table(const char *language)
{
    QFile file(u":/strings/Localizable.%1.json"_s.arg(QLatin1StringView(language)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << language;
    return QJsonDocument::fromJson(file.readAll()).object();
}

class LocaleGuard {
public:
    explicit LocaleGuard(const QLocale &locale) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

TEST(LocalizedStrings, MembersFollowTheNamingRuleWithoutCollisions)
{
    // A creditor's or bank's missing country, and a SEPA kind stored for a payment outside SEPA
    // (+4). A country to choose, and one to give before the postal code (+2). How an order
    // takes a creditor's missing country (+2).
    EXPECT_EQ(LocalizedStrings::keysWithoutArguments, 681 - 6 + 4 + 3 - 3 + 2 + 1 + 4 + 2 + 2);
    // The summary of many due notifications (+1). A document another program holds (+1). The
    // country given with an address that a new postal code contradicts (+1), and the same
    // naming the code's own country as the other way (+2).
    EXPECT_EQ(LocalizedStrings::keysWithArguments, 33 + 3 + 1 - 2 + 2 + 1 + 1 + 1 + 2);
    QSet<QString> names;
    for (const auto &member : LocalizedStrings::members()) {
        const QString name = QString::fromLatin1(member.name);
        EXPECT_EQ(name, expectedMemberName(QString::fromLatin1(member.key)));
        EXPECT_FALSE(names.contains(name)) << member.key;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 714 - 6 + 7 + 4 - 5 + 4 + 1 + 2 + 4 + 2 + 3 + 2);
    EXPECT_TRUE(names.contains(u"ibanFormattingFirstLettersShouldBeISO"_s));
    EXPECT_TRUE(names.contains(u"generalMenuFileNewDB"_s));
    EXPECT_TRUE(names.contains(u"importCsvErrorListLine"_s));
}

TEST(LocalizedStrings, EveryTextUsesExactlyTheDirectivesOfItsArguments)
{
    const QList<KeyEntry> keys = allKeys();
    // QR bills: the header's and the trailer's refusals, the unsure keyboard layout, and how
    // far a document was searched (+5). The fees and urgency an account switch gives up (+2).
    // The question before a currency change, and why an invoice date was not read (+4).
    // The command line, the start's and a repair's texts, a download too large, the late
    // payments named (+18).
    // The forms of the clearing systems, SEPA's shared charges, the final beneficiary (+7).
    // The summary of many due notifications and a download past its total time (+2).
    // A locked PDF, pages not drawn or none searched, bills on pages left, and what a scanner
    // typed after its bill (+7).
    // A damaged document, the window of a long open, and what a repair could not do (+7).
    // The scanner's advice naming both layouts, and the fields a layout leaves in doubt (+7).
    // A date that is no day and a late CSV line (+2); a repair's bounds, a document another
    // program holds and its read-only open (+8); an order total too wide for its file and a
    // creditor's missing country (+3). The form's creditor's and bank's missing country, and a
    // SEPA kind stored for a payment outside SEPA (+4).
    // Order files an open could not give their names, with or without their orders (+4).
    // Who a lock file names, a conversion that waits for another program, and a repair refused
    // while one holds the document (+3). The order files an alert counts instead of naming (+2).
    // A country to choose, and one to give before the postal code (+2). A read-only document's
    // title and reasons, and the files an open refuses as no document (+9). The country given
    // with an address that a new postal code contradicts, and how an order takes a creditor's
    // missing country (+3). A read-only document's reason once the other program has let it go
    // (+1). The scanner's fields that may hold changed characters beside those that may only
    // lack some (+1). The contradicted country's mark naming the code's own country too (+2).
    // A document the user may not write, or that could not be written for a while, and the
    // files an open refuses beside or behind a document (+7). The scanner's town that the postal
    // directory does not list under its code (+1). A document's disk without room or mounted
    // read-only, the question before changes held are given up, and a read-only document's reason
    // once the user may write it (+9). An earlier version's document whose folder the user may
    // not write (+2).
    ASSERT_EQ(keys.size(), 700 + 9 + 48 + 36 + 8 + 2 + 3 + 1 + 2 + 2 + 6 + 3 + 19 + 3 + 2 + 3 + 1 +
                               8 + 60 + 3 - 6 + 11 + 14 + 5 + 20 - 5 + 3 + 2 + 4 + 18 + 7 + 2 + 7 +
                               7 + 7 + 2 + 8 + 3 + 4 + 4 + 3 + 2 + 2 + 9 + 3 + 1 + 1 + 2 + 7 + 1 +
                               9 + 2);
    // A directive, or any other use of "%" that is not a doubled percent sign.
    const QRegularExpression directive(u"%(?:(\\d+)\\$)?(l?)([@d])|%%|%"_s);
    for (const char *language : {"en", "de"}) {
        const QJsonObject texts = table(language);
        EXPECT_EQ(texts.size(), keys.size()) << language;
        for (const KeyEntry &entry : keys) {
            SCOPED_TRACE(QString(QLatin1StringView(language) + u' ' + entry.key).toStdString());
            ASSERT_TRUE(texts.contains(entry.key));
            QStringList found(entry.kinds.size());
            qsizetype sequential = 0;
            bool malformed = false;
            auto matches = directive.globalMatch(texts.value(entry.key).toString());
            while (matches.hasNext()) {
                const auto match = matches.next();
                if (match.captured() == u"%%"_s)
                    continue;
                if (match.captured(3).isEmpty()) {
                    malformed = true;
                    continue;
                }
                const qsizetype index =
                    match.captured(1).isEmpty() ? sequential++ : match.captured(1).toLongLong() - 1;
                if (index < 0 || index >= found.size() || !found[index].isEmpty()) {
                    malformed = true;
                    continue;
                }
                found[index] = match.captured(3) == u"@"_s ? u"value"_s : u"integer"_s;
            }
            EXPECT_FALSE(malformed);
            EXPECT_EQ(found, entry.kinds);
        }
    }
}

TEST(LocalizedStrings, ChoosesTheFirstLanguageWithATable)
{
    const struct {
        QStringList languages;
        const char *expected;
    } cases[] = {
        {{u"de-CH"_s, u"de"_s}, "de"},
        {{u"fr-CH"_s, u"en-GB"_s, u"de"_s}, "en"},
        {{u"fr-CH"_s, u"de_AT"_s}, "de"},
        {{u"fr"_s, u"it"_s}, "en"},
        {{}, "en"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.languages.join(u',').toStdString());
        EXPECT_EQ(LocalizedStrings::tableLanguage(c.languages), QLatin1StringView(c.expected));
    }
}

TEST(LocalizedStrings, LooksUpAndFormatsInTheCurrentLanguage)
{
    {
        LocaleGuard english(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(LocalizedStrings::lookup(u"general.button.back"_s), u"Back"_s);
        EXPECT_EQ(LocalizedStrings::updateAppDetails(u"3.1"_s, u"2.0"_s),
                  u"Tarnwick 3.1 is available. You have version 2.0. Would you like to download "
                  "it now?"_s);
        EXPECT_EQ(LocalizedStrings::importCsvErrorListInvalidCount(27, 28),
                  u"The line has 27 instead of 28 fields."_s);
    }
    LocaleGuard german(QLocale(QLocale::German, QLocale::Switzerland));
    EXPECT_EQ(LocalizedStrings::lookup(u"general.button.back"_s), u"Zurück"_s);
    // The German text names its arguments by position.
    EXPECT_EQ(LocalizedStrings::updateAppDetails(u"3.1"_s, u"2.0"_s),
              u"Tarnwick 3.1 ist verfügbar. Sie haben Version 2.0. Möchten Sie die neue Version "
              "jetzt laden?"_s);
    EXPECT_EQ(LocalizedStrings::ibanFormattingInvalidCharacter(u"$"_s, 12345, u"nur Ziffern"_s),
              u"Das Zeichen «$» an Position 12345 ist hier nicht zulässig (nur Ziffern)."_s);
    EXPECT_EQ(LocalizedStrings::preferencesUpdatesDownloading(42), u"Wird geladen… 42%"_s);
    EXPECT_EQ(LocalizedStrings::importCsvErrorListLine(3), u"Zeile 3"_s);
}

TEST(LocalizedStrings, MissingKeysAndMissingArgumentsDoNoHarm)
{
    EXPECT_EQ(LocalizedStrings::lookup(u"no.such.key"_s), u"no.such.key"_s);
    EXPECT_EQ(LocalizedStrings::lookup(u"50%% off"_s), u"50% off"_s);
    LocaleGuard english(QLocale(QLocale::English, QLocale::UnitedStates));
    // Read without its argument, the text keeps its literal percent sign and drops the directive.
    EXPECT_EQ(LocalizedStrings::lookup(u"preferences.updates.unzipping"_s), u"Unpacking… %"_s);
}

TEST(LocalizedStrings, TextsWithoutArgumentsAreReadOncePerRun)
{
    const QString *first = nullptr;
    {
        LocaleGuard german(QLocale(QLocale::German, QLocale::Switzerland));
        first = &LocalizedStrings::generalButtonCancel();
        EXPECT_EQ(*first, u"Abbrechen"_s);
    }
    LocaleGuard english(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(&LocalizedStrings::generalButtonCancel(), first);
    EXPECT_EQ(LocalizedStrings::generalButtonCancel(), u"Abbrechen"_s);
    EXPECT_EQ(LocalizedStrings::lookup(u"general.button.cancel"_s), u"Cancel"_s);
}

TEST(LocalizedStrings, TwoThreadsReadingFirstGetTheSameText)
{
    std::latch start(2);
    const QString *seen[2] = {nullptr, nullptr};
    auto read = [&](int slot) {
        start.arrive_and_wait();
        seen[slot] = &LocalizedStrings::generalButtonWriteReportAndClose();
    };
    std::thread one(read, 0);
    std::thread two(read, 1);
    one.join();
    two.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_FALSE(seen[0]->isEmpty());
    EXPECT_NE(*seen[0], u"general.button.write_report_and_close"_s);
}

} // namespace
} // namespace tarnwick
