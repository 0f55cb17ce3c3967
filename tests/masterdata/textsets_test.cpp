/*
 * Checks the readers of the set files on their own, without a store: each test builds the bytes of
 * a file, writes them to a temporary folder, reads them and compares the records or the error.
 * Bank records have fixed columns; postal codes, payments and countries are split at tabs, SEPA
 * banks at quoted commas. The readers differ in how they treat empty fields, blanks and carriage
 * returns, so each has its own cases for these. They agree that one bad line fails the whole file,
 * so a set is read completely or not at all.
 */
#include <support/masterdata/setfiles.h>

#include <masterdata/bankmasterdata.h>
#include <masterdata/internationalpayments.h>
#include <masterdata/postalcodes.h>
#include <masterdata/sepabanks.h>
#include <masterdata/sepacountries.h>
#include <masterdata/setfilereading.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::formatError;
using test::formatErrorTitled;
using test::serializationError;
using test::SetFiles;

/// A bank record of 298 blanks with texts put at their columns (counted from 1), in Latin-1,
/// which is Windows-1252 for every character used here.
QByteArray bankLine(std::initializer_list<std::pair<int, QString>> columns)
{
    // Each text overwrites as many blanks as it is long, so the line keeps its full length as long
    // as the texts end within it. Column 39 is position 38 in the string.
    QString line(BankMasterDataFileSerializer::recordLength, u' ');
    for (const auto &[column, text] : columns)
        line.replace(column - 1, text.size(), text);
    return line.toLatin1();
}

// The good record that the tests below vary. It leaves column 12 blank, so it has no new clearing
// number, and has two blanks before the post account number to see them trimmed. The tests that
// change its bytes count from 0, one less than the columns given here.
QByteArray snbLine()
{
    return bankLine({{1, u"01"_s},
                     {3, u"100"_s},
                     {8, u"0000"_s},
                     {23, u"100"_s},
                     {39, u"1"_s},
                     {40, u"SNB"_s},
                     {55, u"Schweizerische Nationalbank"_s},
                     {115, u"B\u00f6rsenstrasse 15"_s},
                     {150, u"Postfach 2800"_s},
                     {185, u"8022"_s},
                     {195, u"Z\u00fcrich"_s},
                     {230, u"058 631 31 11"_s},
                     {271, u"  "_s},
                     {273, u"  80-2-5"_s},
                     {285, u"SNBZCHZZXXX"_s}});
}

TEST(BankMasterDataFileSerializer, AFileThatCannotBeReadToItsEndIsAnError)
{
    // The process's own memory opens as a file but fails at the first read: without the
    // read error the set would come out empty and replace the banks with nothing.
    const auto read = BankMasterDataFileSerializer().read(u"/proc/self/mem"_s);
    // On a system without this path the file cannot be opened, which is an error too, so the
    // expectation holds there as well.
    EXPECT_FALSE(read.has_value());
}

TEST(BankMasterDataFileSerializer, ReadsEveryColumnOfARecord)
{
    SetFiles files;
    // The second record covers what the first does not: a branch padded with blanks (read as 12),
    // a new clearing number, no head number, a country, a post account number marked with a star,
    // and a BIC between a no-break space and a tab.
    const QByteArray second = bankLine({{3, u"230"_s},
                                        {8, u"  12"_s},
                                        {12, u"235"_s},
                                        {39, u"2"_s},
                                        {271, u"CH"_s},
                                        {273, u"*80-2-2"_s},
                                        {285, u"\u00a0UBSWCHZH80A\t"_s}});
    const auto read = BankMasterDataFileSerializer().read(
        files.write(u"bcbankenstamm"_s, snbLine() + "\n" + second + "\n"));
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), 2u);
    const auto &snb = read->at(0);
    EXPECT_EQ(snb.bcNo, 100);
    EXPECT_EQ(snb.branchID, 0);
    // Blank number columns give no value instead of 0. This holds for the new and the head number;
    // a blank branch or language makes the record unreadable, as a later test shows.
    EXPECT_EQ(snb.newBCNo, std::nullopt);
    EXPECT_EQ(snb.headIID, 100);
    EXPECT_EQ(snb.language, 1);
    EXPECT_EQ(snb.shortName(), u"SNB"_s);
    EXPECT_EQ(snb.bank(), u"Schweizerische Nationalbank"_s);
    EXPECT_EQ(snb.address(), u"B\u00f6rsenstrasse 15"_s);
    EXPECT_EQ(snb.postalAddress(), u"Postfach 2800"_s);
    EXPECT_EQ(snb.zipCode(), u"8022"_s);
    EXPECT_EQ(snb.place(), u"Z\u00fcrich"_s);
    // The country keeps its blanks, unlike the texts around it.
    EXPECT_EQ(snb.countryCode(), u"  "_s);
    EXPECT_EQ(snb.postNumber(), u"80-2-5"_s);
    EXPECT_EQ(snb.swift(), u"SNBZCHZZXXX"_s);
    const auto &ubs = read->at(1);
    EXPECT_EQ(ubs.bcNo, 230);
    EXPECT_EQ(ubs.branchID, 12);
    EXPECT_EQ(ubs.newBCNo, 235);
    EXPECT_EQ(ubs.headIID, std::nullopt);
    EXPECT_EQ(ubs.language, 2);
    EXPECT_EQ(ubs.countryCode(), u"CH"_s);
    // A number marked with a star is dropped entirely, not just freed of the star.
    EXPECT_EQ(ubs.postNumber(), QString());
    // Unicode blanks go too.
    EXPECT_EQ(ubs.swift(), u"UBSWCHZH80A"_s);
}

TEST(BankMasterDataFileSerializer, ReadsCarriageReturnsAndShortLinesLikeTheirFullForm)
{
    SetFiles files;
    const QByteArray line = snbLine();
    const auto plain = BankMasterDataFileSerializer().read(files.write(u"lf"_s, line + "\n"));
    // Both lines are compared with the one read from plain line feeds, so a carriage return left
    // in the last column or counted as a character would show.
    const auto crlf =
        BankMasterDataFileSerializer().read(files.write(u"crlf"_s, line + "\r\n" + line + "\r\n"));
    ASSERT_TRUE(plain && crlf);
    ASSERT_EQ(crlf->size(), 2u);
    EXPECT_EQ(crlf->at(0), plain->at(0));
    EXPECT_EQ(crlf->at(1), plain->at(0));

    // Cut after the language, with a carriage return: the rest reads as blanks.
    const QByteArray shortLine = line.left(39);
    const auto shortened = BankMasterDataFileSerializer().read(
        files.write(u"short"_s, shortLine + "\r\n" + shortLine));
    ASSERT_TRUE(shortened.has_value());
    ASSERT_EQ(shortened->size(), 2u);
    EXPECT_EQ(shortened->at(0).bcNo, 100);
    EXPECT_EQ(shortened->at(0).language, 1);
    EXPECT_EQ(shortened->at(0).bank(), QString());
    // Missing columns give the same two blanks as a full line without a country, so both forms
    // yield equal records.
    EXPECT_EQ(shortened->at(0).countryCode(), u"  "_s);
    EXPECT_EQ(shortened->at(1), shortened->at(0));
}

// Each bad line stands between two good ones. An error for the whole file shows that the good
// records are not passed on as a shorter set.
TEST(BankMasterDataFileSerializer, RejectsTheWholeFileAtTheFirstBadLine)
{
    const QByteArray good = snbLine();
    QByteArray blankBranch = good;
    // Positions 7 to 10 are the branch, columns 8 to 11. Blank it is no number, and it is not
    // taken for branch 0 either.
    blankBranch.replace(7, 4, "    ");
    QByteArray blankLanguage = good;
    blankLanguage[38] = ' ';
    QByteArray letterBranch = good;
    letterBranch.replace(7, 4, "00a0");
    // 0x81 is no character in Windows-1252.
    QByteArray undecodable = good;
    // Position 60 lies inside the bank name, so a text that cannot be decoded is refused just like
    // a bad number.
    undecodable[60] = '\x81';
    // The last case is an empty line, which is not skipped between records.
    for (const QByteArray &bad :
         {blankBranch, blankLanguage, letterBranch, undecodable, QByteArray()}) {
        SetFiles files;
        const auto read = BankMasterDataFileSerializer().read(
            files.write(u"bcbankenstamm"_s, good + "\n" + bad + "\n" + good + "\n"));
        EXPECT_EQ(serializationError(read), formatError()) << bad.left(40).toStdString();
    }
    SetFiles files;
    // A file that does not exist gives the same error as one with bad content.
    EXPECT_EQ(serializationError(BankMasterDataFileSerializer().read(files.path(u"none"_s))),
              formatError());
}

// The reader of single decoded lines serves as the measure here: whatever it makes of a line, the
// faster way through the bytes must make of it as well.
TEST(BankMasterDataFileSerializer, ReadsAFileAsItsDecodedLinesOneByOne)
{
    // The file is read as bytes: every record must come out as the decoded line gives it, for
    // every character of the encoding in every kind of column, blanks, short and overlong lines,
    // carriage returns and chunk boundaries.
    QByteArray defined;
    // Left out are zero, the line feed, which would end the line, and the five bytes that
    // Windows-1252 does not define, which would make the whole file fail.
    for (int byte = 1; byte < 256; ++byte) {
        if (byte != '\n' && byte != 0x81 && byte != 0x8D && byte != 0x8F && byte != 0x90 &&
            byte != 0x9D)
            defined.append(char(byte));
    }
    QList<QByteArray> lines;
    // The step of 37 gives seven lines for the 249 bytes, and adding the column makes each place
    // in a line start at another byte. In the first line, column 40 gets the bytes at positions 40
    // to 42.
    for (qsizetype offset = 0; offset < defined.size(); offset += 37) {
        QByteArray line = snbLine();
        // Texts of every byte, at the start, the middle and the end of the text columns.
        for (const int column : {40, 60, 120, 180, 190, 200, 271, 273, 285})
            line.replace(column - 1, 3, defined.mid((offset + column) % defined.size(), 3));
        lines.append(line);
    }
    QByteArray blanks = snbLine();
    // Tabs, no-break spaces and blanks stand at the start of the first text and at the very end of
    // the record, the two places where trimming could reach beyond a column.
    blanks.replace(39, 3, "\t\xa0 ");
    blanks.replace(294, 4, " \xa0\t ");
    // A clearing number with blanks between its digits. The test does not say which number comes
    // out, only that both ways read the same one.
    blanks.replace(2, 5, "1 2 3");
    lines.append(blanks);
    // The cuts lie where a column begins or ends: right after the language, on both sides of the
    // country at 271 and 272, and around the full length of 298. Asking for 299 gives the whole
    // line, as it has no more characters.
    for (const qsizetype length : {39, 40, 120, 229, 270, 271, 272, 273, 285, 297, 298, 299})
        lines.append(snbLine().left(length) + "\r");
    lines.append(snbLine() + "\r\r");
    // Longer than the reader's first buffer, shorter than its cap.
    lines.append(snbLine() + QByteArray(60000, 'x'));
    QByteArray file;
    // Every copy contains the line with 60,000 extra bytes, so the file grows to more than two
    // million bytes and the reader has to cross many chunk boundaries, at changing places within
    // the lines.
    for (int copy = 0; copy < 40; ++copy) {
        for (const QByteArray &line : std::as_const(lines))
            file += line + '\n';
    }
    // The last line has no line feed. Splitting the file below therefore gives no empty piece at
    // the end, which would not read as a record.
    file += snbLine().left(100);

    // One decoder can serve all lines, because in this encoding each byte is a character and
    // nothing is carried over from one line to the next.
    QStringDecoder decoder("windows-1252");
    std::vector<BankMasterDataFileSerializer::Model> expected;
    for (const QByteArray &line : file.split('\n')) {
        const auto record = BankMasterDataFileSerializer::readLine(QString(decoder.decode(line)));
        ASSERT_TRUE(record.has_value()) << line.left(60).toStdString();
        expected.push_back(*record);
    }
    SetFiles files;
    const auto read = BankMasterDataFileSerializer().read(files.write(u"bcbankenstamm"_s, file));
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        // Stops at the first difference, as a shift by one line would otherwise report thousands
        // of them.
        ASSERT_EQ(read->at(index), expected[index]) << index;
        // The texts are compared as the store gets them, not only as equal bytes.
        EXPECT_EQ(read->at(index).bank(), expected[index].bank());
        EXPECT_EQ(read->at(index).countryCode(), expected[index].countryCode());
    }
}

// Fields are numbered only after the empty ones are gone, so an empty field moves everything
// behind it one place forward instead of leaving a gap.
TEST(PostalCodesFileSerializer, DropsEmptyFieldsBeforeNumberingThem)
{
    SetFiles files;
    // In the second line the number is read despite the blanks around it, and the country loses
    // even the blank between its letters. The eighth field, "extra", is ignored: it does not
    // become the municipality.
    const auto read = PostalCodesFileSerializer().read(
        files.write(u"plz.txt"_s, "1\t4390\t8001\tZ\xc3\xbcrich\tZ\xc3\xbcrich ZH\t1\tCH\n"
                                  "2\t4390\t\tZuerich\tZ\xc3\xbcrich\tZH\t 1 \t C H\textra\n"
                                  "1\t7940\t9490\tVaduz\tVaduz\t1\n"
                                  "1\t3486\t6438\tIbach\tIbach\t1\tCH\tSZ\t00\tSchwyz\n"));
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), 4u);
    EXPECT_EQ(read->at(0), (PostalCodesFileSerializer::Model{u"4390"_s, u"8001"_s, u"1"_s,
                                                             u"Z\u00fcrich"_s, u"Z\u00fcrich ZH"_s,
                                                             1, true, u"CH"_s, std::nullopt}));
    // The empty third field is gone: the town is read as the code, and so on.
    EXPECT_EQ(read->at(1),
              (PostalCodesFileSerializer::Model{u"4390"_s, u"Zuerich"_s, u"2"_s, u"Z\u00fcrich"_s,
                                                u"ZH"_s, 1, false, u"CH"_s, std::nullopt}));
    // Six fields are enough; the country is then missing, not empty.
    EXPECT_EQ(read->at(2).countryCode, std::nullopt);
    EXPECT_TRUE(read->at(2).isMain);
    // After the canton and the additional digits: the municipality the locality is part of.
    EXPECT_EQ(read->at(3).municipality, u"Schwyz"_s);
    EXPECT_EQ(read->at(0).municipality, std::nullopt);
}

TEST(SetFileReading, ALineLongerThanTheCapFailsTheWholeFile)
{
    // The tail alone is as long as the cap, so every line it is added to is too long by whatever
    // stands before it.
    const QByteArray tail(SetFileReading::maximumLineLength, 'x');
    SetFiles files;
    // A record's columns come first, so that the line would read as one without the cap.
    const QByteArray bank = snbLine() + "\n" + snbLine() + tail + "\n";
    EXPECT_EQ(serializationError(
                  BankMasterDataFileSerializer().read(files.write(u"bcbankenstamm"_s, bank))),
              formatError());
    // The opposite case: a long line below the cap is read, and what follows the last column is
    // ignored.
    EXPECT_TRUE(BankMasterDataFileSerializer()
                    .read(files.write(u"fits"_s, snbLine() + QByteArray(30'000, ' ') + "\n"))
                    .has_value());

    // The long line is the last one and has no line feed, so the cap must also hold where the file
    // ends before the line does.
    const QByteArray plz = "1\t4390\t8001\tZ\tZ\t1\tCH\n1\t4391\t8002\tZ\tZ\t1\tCH" + tail;
    EXPECT_EQ(serializationError(PostalCodesFileSerializer().read(files.write(u"plz.txt"_s, plz))),
              formatError());
    const QByteArray countries = "name\tbic\tiban\tcode\nA\tyes\tyes\t" + tail + "\n";
    EXPECT_FALSE(
        SEPACountriesFileSerializer().read(files.write(u"countries.txt"_s, countries)).has_value());
}

TEST(PostalCodesFileSerializer, RejectsShortLinesAndTextThatDoesNotDecode)
{
    const QByteArray good = "1\t4390\t8001\tZ\xc3\xbcrich\tZ\xc3\xbcrich\t1\tCH\n";
    // In order: an empty line between two good ones, a line of five fields, six fields where the
    // carriage return sticks to the language number, a language that is no number, and a byte that
    // cannot occur in UTF-8.
    for (const QByteArray &content :
         {good + "\n" + good, good + "1\t4390\t8001\tZ\tZ\n",
          QByteArray("1\t4390\t8001\tZ\tZ\t1\r\n"), good + "1\t4390\t8001\tZ\tZ\tde\tCH\n",
          good + "1\t4390\t8001\tZ\xff\tZ\t1\tCH\n" + good}) {
        SetFiles files;
        EXPECT_EQ(serializationError(
                      PostalCodesFileSerializer().read(files.write(u"plz.txt"_s, content))),
                  formatError())
            << content.toStdString();
    }
    // With seven fields the carriage return stays with the country.
    SetFiles files;
    const auto read = PostalCodesFileSerializer().read(
        files.write(u"plz.txt"_s, "1\t4390\t8001\tZ\tZ\t1\tCH\r\n"));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->at(0).countryCode, u"CH\r"_s);
}

TEST(InternationalPaymentsFileSerializer, ReadsSixFieldsInLowerCase)
{
    SetFiles files;
    // The second line has seven fields, one of them empty; without it six are left, as needed.
    // Every number other than 0 means yes, so -1, 2 and +1 all give true. The carriage return
    // after the last number does no harm here.
    const auto read = InternationalPaymentsFileSerializer().read(
        files.write(u"izv.txt"_s, "1\tCH\tGI\tEUR\t-1\t0\n2\t\tDE \tSEPA\tEUR\t2\t+1\r\n"));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, (std::vector<InternationalPaymentsFileSerializer::Model>{
                         {1, u"ch"_s, u"gi"_s, u"eur"_s, true, false},
                         {2, u"de"_s, u"sepa"_s, u"eur"_s, true, true}}));

    // "?": the option is not known, which is neither offered nor refused.
    const auto unknown = InternationalPaymentsFileSerializer().read(
        files.write(u"unknown.txt"_s, "1\tPL\tGI\tPLN\t?\t ? \n"));
    ASSERT_TRUE(unknown.has_value());
    EXPECT_EQ(*unknown, (std::vector<InternationalPaymentsFileSerializer::Model>{
                            {1, u"pl"_s, u"gi"_s, u"pln"_s, std::nullopt, std::nullopt}}));
}

TEST(InternationalPaymentsFileSerializer, RejectsAnyLineWithoutSixReadableFields)
{
    const QByteArray good = "1\tDE\tGI\tEUR\t0\t0\n";
    // Among the cases are fields too few and too many, since exactly six are asked for. A header
    // line fails as well, because this format has none to skip. 2147483648 is one more than a
    // 32-bit int can hold, and \xc3 begins a UTF-8 character that the tab cuts off.
    for (const QByteArray &bad :
         {QByteArray("1\tDE\tGI\tEUR\tyes\t0\n"), QByteArray("1\tDE\tGI\tEUR\t??\t0\n"),
          QByteArray("1\tDE\tGI\tEUR\t0\n"), QByteArray("1\tDE\tGI\tEUR\t0\t0\tx\n"),
          QByteArray("\n"), QByteArray("type\tcountry\tproduct\tcurrency\tour\turgent\n"),
          QByteArray("1\tDE\tGI\tEUR\t0\t2147483648\n"), QByteArray("1\tD\xc3\tGI\tEUR\t0\t0\n")}) {
        SetFiles files;
        EXPECT_EQ(serializationError(InternationalPaymentsFileSerializer().read(
                      files.write(u"izv.txt"_s, good + bad + good))),
                  formatError())
            << bad.toStdString();
    }
}

TEST(SEPABanksFileSerializer, SkipsTheHeaderAndCleansQuotedFields)
{
    SetFiles files;
    // The comma inside the quotes does not split the bank name. The blank in front of DE stays,
    // since nothing within quotes is trimmed, while blanks after the last quote do not matter. The
    // sixth field has to be there but is not kept, and a seventh is ignored.
    const auto read = SEPABanksFileSerializer().read(files.write(
        u"sepa.csv"_s, "\"Country\",\"Name\",\"Address\",\"City\",\"BIC\",\"Scheme\"\n"
                       "\" DE\",\"Bank, Frankfurt\",\"Strasse 1\",\"Frankfurt\",\"MARKDEFFXXX\","
                       "\"SCT\"  \n"
                       "\"AT\",\"\",\"a\",\"Wien\",\"NABAATWWXXX\",\"\",\"more\"\n"));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, (std::vector<SEPABanksFileSerializer::Model>{
                         {u" DE"_s, u"Bank, Frankfurt"_s, u"Strasse 1"_s, u"Frankfurt"_s,
                          u"MARKDEFFXXX"_s},
                         {u"AT"_s, QString(), u"a"_s, u"Wien"_s, u"NABAATWWXXX"_s}}));

    // No content, or a header alone, is a valid set without banks, not an error. Whether an empty
    // set may be stored is not decided by the reader.
    for (const QByteArray &empty : {QByteArray(), QByteArray("\"Country\",\"Name\"\n")}) {
        const auto none = SEPABanksFileSerializer().read(files.write(u"empty.csv"_s, empty));
        ASSERT_TRUE(none.has_value());
        EXPECT_TRUE(none->empty());
    }
}

TEST(SEPABanksFileSerializer, RejectsLinesOfFewerThanSixFields)
{
    // Lines with too few fields give an error with a title of its own for this set, while text
    // that does not decode gives the general format error, as the last check shows.
    const auto sepaError =
        formatErrorTitled(LocalizedStrings::preferencesUpdatesErrorSepaBanksFailed());
    const QByteArray header = "\"h\"\n";
    const QByteArray good = "\"DE\",\"n\",\"a\",\"c\",\"b\",\"s\"\n";
    // The third line has six fields, but blanks after its commas. It is refused because fields are
    // only separated by a comma directly between two quotes.
    for (const QByteArray &bad : {QByteArray("\"DE\",\"n\",\"a\",\"c\",\"b\"\n"), QByteArray("\n"),
                                  QByteArray("\"DE\", \"n\", \"a\", \"c\", \"b\", \"s\"\n")}) {
        SetFiles files;
        EXPECT_EQ(serializationError(SEPABanksFileSerializer().read(
                      files.write(u"sepa.csv"_s, header + good + bad))),
                  sepaError)
            << bad.toStdString();
    }
    SetFiles files;
    EXPECT_EQ(serializationError(SEPABanksFileSerializer().read(files.write(
                  u"sepa.csv"_s, header + good + "\"D\xe9\",\"n\",\"a\",\"c\",\"b\",\"s\"\n"))),
              formatError());
}

// Unlike in the postal codes, empty fields count here: Germany has no BIC, and its IBAN entry must
// not move into that place. Blanks around a field and the carriage return are removed.
TEST(SEPACountriesFileSerializer, ReadsExactlyFourFieldsEmptyOnesIncluded)
{
    SetFiles files;
    const auto read = SEPACountriesFileSerializer().read(
        files.write(u"countries.txt"_s,
                    "Name\tBIC\tIBAN\tCurrency\nGermany\t\tDE\tEUR\r\n Austria \tAT\tAT\tEUR\n"));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, (std::vector<SEPACountriesFileSerializer::Model>{
                         {u"Germany"_s, QString(), u"DE"_s, u"EUR"_s},
                         {u"Austria"_s, u"AT"_s, u"AT"_s, u"EUR"_s}}));
    // The first line is skipped unread, so it need not have four fields itself.
    const auto headerOnly = SEPACountriesFileSerializer().read(files.write(u"h.txt"_s, "Name\n"));
    ASSERT_TRUE(headerOnly.has_value());
    EXPECT_TRUE(headerOnly->empty());

    const auto countriesError =
        formatErrorTitled(LocalizedStrings::preferencesUpdatesErrorSepaCountriesFailed());
    // The tab at the end of the first line opens a fifth, empty field, which is one too many. The
    // other two lines have too few.
    for (const QByteArray &bad : {QByteArray("Germany\tDE\tDE\tEUR\t\n"), QByteArray("\n"),
                                  QByteArray("Germany\tDE\tEUR\n")}) {
        EXPECT_EQ(serializationError(SEPACountriesFileSerializer().read(
                      files.write(u"bad.txt"_s, "Name\n" + bad))),
                  countriesError)
            << bad.toStdString();
    }
    // \xe4 is a letter in Latin-1, but in UTF-8 it begins a longer character that does not follow.
    // This set is read as UTF-8, so the text fails with the general format error, not the one
    // titled for countries.
    EXPECT_EQ(serializationError(SEPACountriesFileSerializer().read(
                  files.write(u"bad.txt"_s, "Name\nGerm\xe4ny\tDE\tDE\tEUR\n"))),
              formatError());
}

} // namespace
} // namespace tarnwick
