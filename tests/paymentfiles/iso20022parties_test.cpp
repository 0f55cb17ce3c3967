/*
 * Turns addresses, parties and account identifications into XML elements one at a time and
 * compares the resulting trees with expected texts. The address and party writers return either an
 * element or an error, so those tests check success first and look inside the element afterwards.
 * The account writer returns a plain element. Addresses come from a PaymentOrderFixture that lives
 * as long as the test body, and flattened reduces a tree to ordered lines, so one comparison
 * covers which children exist, their order and their text.
 */
#include "paymentorderfixture.h"

#include <paymentfiles/iso20022/iso20022parties.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {
namespace {

using Error = ISO20022SerializationError;

// The children as "name=text" lines, nested children indented by their path.
QStringList flattened(const XMLElement &element, const QString &prefix = {})
{
    // Walks the tree depth first, so the lines keep document order. The name of the element passed
    // in is not part of the lines, and neither are attributes. A leaf without text still gives a
    // line ending in "=", so an empty element shows up as a difference. Nested leaves carry their
    // path: an Id inside Othr inside OrgId gives "OrgId/Othr/Id=A B".
    QStringList lines;
    for (const XMLElement &child : element.children()) {
        const QString path = prefix + child.name();
        if (child.children().empty())
            lines << path + u'=' + child.text();
        else
            lines += flattened(child, path + u'/');
    }
    return lines;
}

TEST(ISO20022PostalAddress, WritesStructuredAndLineForms)
{
    PaymentOrderFixture f;
    const AddressLimitations limits = partyAddressLimitations;
    // The country is given in small letters and expected back as "CH" in both forms.
    const Address *full =
        f.address(u"X"_s, u"Bahnhofstrasse"_s, u"12a"_s, u"8001"_s, u"Zürich"_s, u"ch"_s);
    // An empty country code counts as no country: the expected lines hold no Ctry, and the address
    // is still written.
    const Address *noBuilding =
        f.address(u"X"_s, u"Bahnhofstrasse"_s, std::nullopt, u"8001"_s, u"Zürich"_s, u""_s);
    // An empty street is not an absent one. Empty, it is left out and the rest is written; absent
    // (std::nullopt), the whole address is refused, as RefusesMissingPartsAndMalformedCountries
    // checks.
    const Address *emptyStreet =
        f.address(u"X"_s, u""_s, u"12a"_s, u"8001"_s, u"Zürich"_s, std::nullopt);
    // The street is 37 characters long, so a cut at 35 would show as a lost ending.
    const Address *long40 = f.address(u"X"_s, u"Strasse der langen Namen und Numme 40"_s, u"1"_s,
                                      u"8001"_s, u"Zürich"_s, u"CH"_s);
    // The two forms differ in order as well as in names: structured ends with Ctry, while the line
    // form puts Ctry before the AdrLine elements. Street and building number share the first line,
    // postal code and town the second. With one half of a line empty, no stray blank may remain,
    // as in "Bahnhofstrasse" or "12a".
    const struct {
        const char *what;
        const Address *address;
        bool structured;
        QStringList lines;
    } cases[] = {
        {"structured",
         full,
         true,
         {u"StrtNm=Bahnhofstrasse"_s, u"BldgNb=12a"_s, u"PstCd=8001"_s, u"TwnNm=Zürich"_s,
          u"Ctry=CH"_s}},
        {"lines",
         full,
         false,
         {u"Ctry=CH"_s, u"AdrLine=Bahnhofstrasse 12a"_s, u"AdrLine=8001 Zürich"_s}},
        {"lines without building number",
         noBuilding,
         false,
         {u"AdrLine=Bahnhofstrasse"_s, u"AdrLine=8001 Zürich"_s}},
        {"empty street", emptyStreet, true, {u"BldgNb=12a"_s, u"PstCd=8001"_s, u"TwnNm=Zürich"_s}},
        {"empty street in lines", emptyStreet, false, {u"AdrLine=12a"_s, u"AdrLine=8001 Zürich"_s}},
        // The schema takes 70 characters of street; nothing is cut.
        {"long street whole",
         long40,
         true,
         {u"StrtNm=Strasse der langen Namen und Numme 40"_s, u"BldgNb=1"_s, u"PstCd=8001"_s,
          u"TwnNm=Zürich"_s, u"Ctry=CH"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto element =
            ISO20022Serialization::PostalAddress().serialize(*c.address, c.structured, limits);
        ASSERT_TRUE(element.has_value());
        EXPECT_EQ(element->name(), u"PstlAdr"_s);
        EXPECT_EQ(flattened(*element), c.lines);
    }
}

// A country the user wrote before the postal code goes into "Ctry" and out of "PstCd", but only
// where it is the very country written; anything else stays as entered.
TEST(ISO20022PostalAddress, WritesACountryBeforeThePostalCodeOnlyAsTheCountry)
{
    PaymentOrderFixture f;
    // A prefix is taken off when two letters, a hyphen and a remaining code are there and the
    // letters stand for the address's own country. FL counts for LI, and ES for the region IC,
    // which is itself written as ES. "CH-" has no code behind it, "A-1010" has one letter and
    // "01310-100" has none, so these stay whole.
    const struct {
        const char *what;
        const char16_t *postalCode;
        std::optional<QString> country;
        bool structured;
        QStringList lines;
    } cases[] = {
        {"CH before a Swiss code",
         u"CH-1200",
         u"CH"_s,
         true,
         {u"StrtNm=Weg"_s, u"PstCd=1200"_s, u"TwnNm=Ort"_s, u"Ctry=CH"_s}},
        {"FL before a Liechtenstein code",
         u"FL-9490",
         u"LI"_s,
         true,
         {u"StrtNm=Weg"_s, u"PstCd=9490"_s, u"TwnNm=Ort"_s, u"Ctry=LI"_s}},
        {"de in small letters, blanks around the hyphen",
         u"de - 50667",
         u"DE"_s,
         true,
         {u"StrtNm=Weg"_s, u"PstCd=50667"_s, u"TwnNm=Ort"_s, u"Ctry=DE"_s}},
        {"in the address lines",
         u"DE-50667",
         u"de"_s,
         false,
         {u"Ctry=DE"_s, u"AdrLine=Weg"_s, u"AdrLine=50667 Ort"_s}},
        {"a region written as its country",
         u"ES-35001",
         u"IC"_s,
         true,
         {u"StrtNm=Weg"_s, u"PstCd=35001"_s, u"TwnNm=Ort"_s, u"Ctry=ES"_s}},
        {"another country than the one written",
         u"CH-1200",
         u"DE"_s,
         true,
         {u"StrtNm=Weg"_s, u"PstCd=CH-1200"_s, u"TwnNm=Ort"_s, u"Ctry=DE"_s}},
        {"FL of a Swiss address",
         u"FL-9490",
         u"CH"_s,
         true,
         {u"StrtNm=Weg"_s, u"PstCd=FL-9490"_s, u"TwnNm=Ort"_s, u"Ctry=CH"_s}},
        {"no country written",
         u"DE-50667",
         std::nullopt,
         true,
         {u"StrtNm=Weg"_s, u"PstCd=DE-50667"_s, u"TwnNm=Ort"_s}},
        {"one letter is no country",
         u"A-1010",
         u"AT"_s,
         true,
         {u"StrtNm=Weg"_s, u"PstCd=A-1010"_s, u"TwnNm=Ort"_s, u"Ctry=AT"_s}},
        {"a code of digits and hyphen",
         u"01310-100",
         u"BR"_s,
         true,
         {u"StrtNm=Weg"_s, u"PstCd=01310-100"_s, u"TwnNm=Ort"_s, u"Ctry=BR"_s}},
        {"the country alone",
         u"CH-",
         u"CH"_s,
         true,
         {u"StrtNm=Weg"_s, u"PstCd=CH-"_s, u"TwnNm=Ort"_s, u"Ctry=CH"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The building number is an empty string, so no BldgNb is expected and the address line
        // reads "Weg" without a trailing blank.
        const Address *address = f.address(u"X"_s, u"Weg"_s, QString(),
                                           QString::fromUtf16(c.postalCode), u"Ort"_s, c.country);
        const auto element = ISO20022Serialization::PostalAddress().serialize(
            *address, c.structured, partyAddressLimitations);
        ASSERT_TRUE(element.has_value());
        EXPECT_EQ(flattened(*element), c.lines);
    }
}

// Covers two sorts of refusal with one error: a part that is absent, and a country code that is
// not two letters. The sharp s is the subtle one: it is a single letter, but its capital form is
// "SS", so a length check made after capitalising would let it through.
TEST(ISO20022PostalAddress, RefusesMissingPartsAndMalformedCountries)
{
    PaymentOrderFixture f;
    const struct {
        const char *what;
        Address *address;
    } cases[] = {
        {"no street", f.address(u"X"_s, std::nullopt, u"1"_s, u"8001"_s, u"Zürich"_s, u"CH"_s)},
        {"no postal code", f.address(u"X"_s, u"Weg"_s, u"1"_s, std::nullopt, u"Zürich"_s, u"CH"_s)},
        {"no town", f.address(u"X"_s, u"Weg"_s, u"1"_s, u"8001"_s, std::nullopt, u"CH"_s)},
        {"three letters", f.address(u"X"_s, u"Weg"_s, u"1"_s, u"8001"_s, u"Zürich"_s, u"che"_s)},
        {"one letter", f.address(u"X"_s, u"Weg"_s, u"1"_s, u"8001"_s, u"Zürich"_s, u"C"_s)},
        {"digits", f.address(u"X"_s, u"Weg"_s, u"1"_s, u"8001"_s, u"Zürich"_s, u"41"_s)},
        {"sharp s", f.address(u"X"_s, u"Weg"_s, u"1"_s, u"8001"_s, u"Zürich"_s, u"ß"_s)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto element = ISO20022Serialization::PostalAddress().serialize(*c.address, true,
                                                                              AddressLimitations());
        ASSERT_FALSE(element.has_value());
        EXPECT_EQ(element.error(), Error::incorrectAddress);
    }
}

TEST(ISO20022Party, WritesNameAddressAndIdentification)
{
    PaymentOrderFixture f;
    PaymentUser user;
    // Repeating the text puts one trailing and two leading blanks side by side, three in the
    // middle. The outer blanks go, the three inner ones stay, and the long dash becomes a hyphen.
    user.name = u"  Käthi Ünal – Beratung "_s.repeated(2);
    user.address = f.address(u"X"_s, u"Weg"_s, u"1"_s, u"8001"_s, u"Zürich"_s, u"CH"_s);
    // Two identifiers are given to show that both are written, in order. The bar in "A|B" comes
    // out as a blank.
    user.identification = IdentificationInformation{IdentificationInformation::Kind::companyOther,
                                                    {u"CHE-123.456.789"_s, u"A|B"_s}};

    const auto element = ISO20022Serialization::User().serialize({u"Cdtr"_s, user});
    ASSERT_TRUE(element.has_value());
    EXPECT_EQ(element->name(), u"Cdtr"_s);
    EXPECT_EQ(element->textAt(u"Nm"), u"Käthi Ünal - Beratung   Käthi Ünal - Beratung"_s);
    EXPECT_EQ(element->textAt(u"PstlAdr/TwnNm"), u"Zürich"_s);
    EXPECT_EQ(flattened(*element->child(u"Id")),
              (QStringList{u"OrgId/Othr/Id=CHE-123.456.789"_s, u"OrgId/Othr/Id=A B"_s}));

    PaymentUser identifiedOnly;
    // An emoji leaves nothing to write as a name. The identification alone is enough for a party,
    // and the exact list below shows that no empty Nm is written beside it.
    identifiedOnly.name = u"\U0001F600"_s;
    identifiedOnly.identification =
        IdentificationInformation{IdentificationInformation::Kind::companyBIC, {u"UBSWCHZH80A"_s}};
    const auto withoutName =
        ISO20022Serialization::User().serialize({u"UltmtCdtr"_s, identifiedOnly});
    ASSERT_TRUE(withoutName.has_value());
    EXPECT_EQ(flattened(*withoutName), QStringList{u"Id/OrgId/BICOrBEI=UBSWCHZH80A"_s});

    // Absent, empty and emptied by the character set are three ways to have no name, and without
    // an identification they end in the same error. The last one holds a blank between two emoji,
    // so what is left must be trimmed before it is tested for emptiness.
    for (const std::optional<QString> &none : {std::optional<QString>(), std::optional(u""_s),
                                               std::optional(u"\U0001F600 \U0001F680"_s)}) {
        PaymentUser nameless;
        nameless.name = none;
        const auto failed = ISO20022Serialization::User().serialize({u"InitgPty"_s, nameless});
        ASSERT_FALSE(failed.has_value());
        EXPECT_EQ(failed.error(), Error::notExistUserNameAndIdentification);
    }
}

// The same typed text goes through both kinds. As an IBAN it loses its blanks and gains capitals;
// as another account it is kept to the letter, because no rule for its form is known here.
TEST(ISO20022AccountIdentification, WritesIBANCompactAndOtherAsTyped)
{
    const QString typed = u"ch93 0076 2011 6238 5295 7"_s;
    const XMLElement iban = ISO20022Serialization::AccountIdentification().serialize(
        {AccountIdentificationInformation::Kind::iban, typed});
    EXPECT_EQ(iban.textAt(u"IBAN"), u"CH9300762011623852957"_s);
    const XMLElement other = ISO20022Serialization::AccountIdentification().serialize(
        {AccountIdentificationInformation::Kind::other, typed});
    EXPECT_EQ(other.textAt(u"Othr/Id"), typed);
}

} // namespace
} // namespace tarnwick::test
