#include "feed.h"

#include <statements/camt053amountdetails.h>
#include <statements/camt053entries.h>
#include <statements/camt053parties.h>
#include <statements/camt053remittance.h>
#include <statements/camt053statements.h>
#include <statements/camt053transactiondetails.h>

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::readWith;

TEST(Camt053PartyDeserializer, TakesEachValueFromItsOwnElement)
{
    const struct {
        const char *name;
        const char *xml;
        const char *partyName;
        const char *contactName;
        const char *town;
    } cases[] = {
        {"own name and contact name",
         "<Dbtr><Nm>Own</Nm><CtctDtls><Nm>Contact</Nm></CtctDtls></Dbtr>", "Own", "Contact", ""},
        {"a contact's name is not the party's",
         "<Dbtr><CtctDtls><Nm>Contact</Nm></CtctDtls></Dbtr>", "", "Contact", ""},
        {"name and address inside the party of the newer editions",
         "<Dbtr><Pty><Nm>Deep</Nm><PstlAdr><TwnNm>Bern</TwnNm></PstlAdr></Pty></Dbtr>", "Deep", "",
         "Bern"},
        {"an address's town is not in the name", "<Dbtr><PstlAdr><Nm>X</Nm></PstlAdr></Dbtr>", "",
         "", ""},
        {"another element's name", "<Cdtr><Nm>Creditor</Nm></Cdtr>", "", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Camt053PartyDeserializer party(u"Dbtr"_s);
        const Camt053Party value = readWith(party, c.xml);
        EXPECT_EQ(value.name, QString::fromUtf8(c.partyName));
        EXPECT_EQ(value.contactDetails->name, QString::fromUtf8(c.contactName));
        EXPECT_EQ(value.address->town, QString::fromUtf8(c.town));
    }
}

TEST(Camt053PartyDeserializer, ReadsIdentificationAndContactDetails)
{
    Camt053PartyDeserializer organisation(u"Cdtr"_s);
    const Camt053Party company = readWith(
        organisation,
        "<Cdtr><Nm>Muster "
        "AG</Nm><Id><OrgId><AnyBIC>MUSTCHZZ</AnyBIC><LEI>5299000J2N45DDNE4Y28</LEI>"
        "<Othr><Id>CHE-123.456.789</Id><SchmeNm><Cd>TXID</Cd></SchmeNm><Issr>CH</Issr></Othr>"
        "<Othr><Id>455454654</Id><SchmeNm><Prtry>KBO</Prtry></SchmeNm></Othr></OrgId></Id>"
        "<CtryOfRes>CH</CtryOfRes>"
        "<CtctDtls><NmPrfx>MIST</NmPrfx><Nm>Hans Muster</Nm><PhneNb>+41-44-0000000</PhneNb>"
        "<MobNb>+41-79-0000000</MobNb><FaxNb>+41-44-0000001</FaxNb>"
        "<EmailAdr>hans@muster.example</EmailAdr><Othr>Room 3</Othr></CtctDtls></Cdtr>");
    const Camt053OrganisationIdentification expectedOrganisation{
        u"MUSTCHZZ"_s,
        u"5299000J2N45DDNE4Y28"_s,
        {{u"CHE-123.456.789"_s, {u"TXID"_s, QString()}, u"CH"_s},
         {u"455454654"_s, {QString(), u"KBO"_s}, QString()}}};
    EXPECT_EQ(company.id->organisation, expectedOrganisation);
    EXPECT_EQ(company.id->person, Camt053PersonIdentification());
    EXPECT_EQ(company.countryOfResidence, u"CH"_s);
    EXPECT_EQ(company.contactDetails,
              (Camt053ContactDetails{u"MIST"_s, u"Hans Muster"_s, u"+41-44-0000000"_s,
                                     u"+41-79-0000000"_s, u"+41-44-0000001"_s,
                                     u"hans@muster.example"_s, u"Room 3"_s}));

    // The 2009 edition names the BIC "BICOrBEI"; a person has a birth and other identifications.
    Camt053PartyDeserializer person(u"Dbtr"_s);
    const Camt053Party private_ =
        readWith(person, "<Dbtr><Id><PrvtId><DtAndPlcOfBirth><BirthDt>1970-01-31</BirthDt>"
                         "<PrvcOfBirth>ZH</PrvcOfBirth><CityOfBirth>Winterthur</CityOfBirth>"
                         "<CtryOfBirth>CH</CtryOfBirth></DtAndPlcOfBirth><Othr><Id>X1</Id></Othr>"
                         "</PrvtId></Id></Dbtr>");
    EXPECT_EQ(private_.id->person.dateAndPlaceOfBirth,
              (Camt053DateAndPlaceOfBirth{u"1970-01-31"_s, u"ZH"_s, u"Winterthur"_s, u"CH"_s}));
    EXPECT_EQ(private_.id->person.others.size(), 1);
    Camt053PartyDeserializer older(u"Dbtr"_s);
    EXPECT_EQ(readWith(older, "<Dbtr><Id><OrgId><BICOrBEI>OLDBCHZZ</BICOrBEI></OrgId></Id></Dbtr>")
                  .id->organisation.anyBIC,
              u"OLDBCHZZ"_s);
}

TEST(Camt053PostalAddressDeserializer, ReadsEveryFieldAndLinesInOrder)
{
    Camt053PostalAddressDeserializer address(u"PstlAdr"_s);
    const Camt053PostalAddress value = readWith(
        address, "<Dbtr><PstlAdr><AdrTp>ADDR</AdrTp><Dept>Finance</Dept><SubDept>AP</SubDept>"
                 "<StrtNm>Bahnhofstrasse</StrtNm><BldgNb>1</BldgNb><PstCd>8001</PstCd>"
                 "<TwnNm>Zürich</TwnNm><CtrySubDvsn>ZH</CtrySubDvsn><Ctry>CH</Ctry>"
                 "<AdrLine>one</AdrLine><AdrLine>two</AdrLine><AdrLine>three</AdrLine>"
                 "</PstlAdr><PstlAdr><Ctry>DE</Ctry></PstlAdr></Dbtr>");
    const Camt053PostalAddress expected{u"ADDR"_s,   u"Finance"_s,
                                        u"AP"_s,     u"Bahnhofstrasse"_s,
                                        u"1"_s,      u"8001"_s,
                                        u"Zürich"_s, u"ZH"_s,
                                        u"CH"_s,     {u"one"_s, u"two"_s, u"three"_s},
                                        {}};
    EXPECT_EQ(value, expected);

    Camt053PostalAddressDeserializer noLines(u"PstlAdr"_s);
    EXPECT_TRUE(readWith(noLines, "<PstlAdr><Ctry>NL</Ctry></PstlAdr>").addressLines.isEmpty());

    // The newer editions write the type as a code or the bank's own text.
    Camt053PostalAddressDeserializer newer(u"PstlAdr"_s);
    EXPECT_EQ(readWith(newer, "<PstlAdr><AdrTp><Cd>BIZZ</Cd></AdrTp></PstlAdr>").type, u"BIZZ"_s);
}

TEST(Camt053IdentificationDeserializer, ReadsIBANOrTheIdInsideOthr)
{
    const struct {
        const char *name;
        const char *xml;
        Camt053Account account;
    } cases[] = {
        {"IBAN",
         "<Acct><Id><IBAN>CH8809000000505005006</IBAN></Id><Ccy>CHF</Ccy></Acct>",
         {{u"CH8809000000505005006"_s, QString()}, u"CHF"_s, {}, {}}},
        {"other identification; the inner Id does not end the account Id",
         "<Acct><Id><Othr><Id>NL26VAYB8060476890</Id><SchmeNm><Cd>BBAN</Cd></SchmeNm>"
         "<Issr>Bank</Issr></Othr></Id><Ccy>EUR</Ccy></Acct>",
         {{QString(), u"NL26VAYB8060476890"_s}, u"EUR"_s, {}, {}}},
        {"Othr holding its text directly",
         "<Acct><Id><Othr>12-345-6</Othr></Id></Acct>",
         {{QString(), u"12-345-6"_s}, QString(), {}, {}}},
        {"currency and owner's name from their own places",
         "<Acct><Nm>Account name</Nm><Ownr><Nm>Owner</Nm></Ownr><Svcr><Ccy>USD</Ccy></Svcr>"
         "<Ccy>CHF</Ccy></Acct>",
         {{}, u"CHF"_s, Camt053Owner{u"Owner"_s, {}}, {}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Camt053AccountDeserializer account;
        EXPECT_EQ(readWith(account, c.xml), c.account);
    }
}

TEST(Camt053RelatedPartiesDeserializer, ReadsPartiesAccountsAndProprietaryParty)
{
    Camt053RelatedPartiesDeserializer parties;
    const Camt053RelatedParties value = readWith(
        parties,
        "<RltdPties>"
        "<InitgPty><Nm>Initiator</Nm><PstlAdr><TwnNm>Bern</TwnNm></PstlAdr></InitgPty>"
        "<Dbtr><Nm>First debtor</Nm><PstlAdr><TwnNm>Basel</TwnNm></PstlAdr>"
        "<PstlAdr><TwnNm>Genf</TwnNm></PstlAdr></Dbtr>"
        "<DbtrAcct><Id><IBAN>CH5604835012345678009</IBAN></Id><Nm>Debtor account</Nm></DbtrAcct>"
        "<Dbtr><Nm>Second debtor</Nm></Dbtr>"
        "<UltmtDbtr><Nm>Ultimate debtor</Nm></UltmtDbtr>"
        "<Cdtr><Pty><Nm>Creditor</Nm><CtryOfRes>CH</CtryOfRes></Pty></Cdtr>"
        "<CdtrAcct><Id><IBAN>CH9300762011623852957</IBAN></Id><Nm>Creditor account</Nm>"
        "</CdtrAcct>"
        "<UltmtCdtr><Nm>Ultimate creditor</Nm></UltmtCdtr>"
        "<Prtry><Tp>OWNR</Tp><Pty><Nm>Proprietary party</Nm></Pty></Prtry>"
        "</RltdPties>");
    EXPECT_EQ(value.initiatingParty->address.town, u"Bern"_s);
    EXPECT_EQ(value.debtor->name, u"First debtor"_s);
    EXPECT_EQ(value.debtor->address->town, u"Basel"_s);
    EXPECT_EQ(value.debtorAccount->id.iban, u"CH5604835012345678009"_s);
    EXPECT_EQ(value.ultimateDebtor->name, u"Ultimate debtor"_s);
    EXPECT_EQ(value.creditor->name, u"Creditor"_s);
    EXPECT_EQ(value.creditor->countryOfResidence, u"CH"_s);
    EXPECT_EQ(value.creditorAccount->id.iban, u"CH9300762011623852957"_s);
    EXPECT_EQ(value.creditorAccount->name, u"Creditor account"_s);
    EXPECT_EQ(value.ultimateCreditor->name, u"Ultimate creditor"_s);
    EXPECT_EQ(value.proprietary->type, u"OWNR"_s);
    EXPECT_EQ(value.proprietary->party.name, u"Proprietary party"_s);
}

TEST(Camt053RelatedAgentsDeserializer, ReadsBICInBothEditionsAndTheClearingSystemMember)
{
    Camt053RelatedAgentsDeserializer agents;
    const Camt053RelatedAgents value =
        readWith(agents, "<RltdAgts>"
                         "<DbtrAgt><FinInstnId><BICFI>UBSWCHZH80A</BICFI><BIC>OTHERBIC</BIC>"
                         "<ClrSysMmbId><ClrSysId><Cd>CHBCC</Cd></ClrSysId><MmbId>230</MmbId>"
                         "<Nm>Not in ISO</Nm></ClrSysMmbId>"
                         "<Nm>UBS Switzerland AG</Nm><PstlAdr><Ctry>CH</Ctry></PstlAdr>"
                         "<Othr><Id>x</Id><Issr>SNB</Issr></Othr></FinInstnId></DbtrAgt>"
                         "<CdtrAgt><FinInstnId><BIC>ABNANL2A</BIC></FinInstnId></CdtrAgt>"
                         "<IntrmyAgt2><FinInstnId><BICFI>SECOND</BICFI></FinInstnId></IntrmyAgt2>"
                         "</RltdAgts>");
    const Camt053FinancialInstitutionID &debtorAgent = value.debtorAgent->institutionID;
    EXPECT_EQ(debtorAgent.bicfi, u"UBSWCHZH80A"_s);
    const Camt053ClearingSystemID &clearing = debtorAgent.clearingSystemID;
    EXPECT_EQ(clearing.clearingSystem, (Camt053CodeOrProprietary{u"CHBCC"_s, QString()}));
    EXPECT_EQ(clearing.memberID, u"230"_s);
    EXPECT_EQ(clearing.name, u"UBS Switzerland AG"_s);
    EXPECT_EQ(clearing.address->country, u"CH"_s);
    EXPECT_EQ(clearing.other, u"x"_s);
    EXPECT_EQ(value.creditorAgent->institutionID.bicfi, u"ABNANL2A"_s);
    EXPECT_EQ(value.intermediaryAgent, Camt053PartyAgent());
}

TEST(Camt053RemittanceInformationDeserializer, CollectsEveryLineAndStructuredBlock)
{
    Camt053RemittanceInformationDeserializer remittance;
    const Camt053RemittanceInformation value = readWith(
        remittance,
        "<RmtInf><Ustrd>one</Ustrd><Ustrd>two</Ustrd>"
        "<Strd><RfrdDocInf><Tp><CdOrPrtry><Cd>CINV</Cd></CdOrPrtry><Issr>Seller</Issr></Tp>"
        "<Nb>2024-17</Nb><RltdDt>2024-03-01</RltdDt></RfrdDocInf>"
        "<RfrdDocAmt><DuePyblAmt Ccy=\"CHF\">10</DuePyblAmt></RfrdDocAmt>"
        "<CdtrRefInf><Tp><CdOrPrtry><Cd>SCOR</Cd></CdOrPrtry><Issr>ISO</Issr></Tp>"
        "<Ref>RF18539007547034</Ref></CdtrRefInf>"
        "<Invcr><Nm>Invoicer</Nm><PstlAdr><Ctry>CH</Ctry></PstlAdr></Invcr>"
        "<Invcee><Nm>Invoicee</Nm><CtryOfRes>LI</CtryOfRes></Invcee>"
        "<AddtlRmtInf>first</AddtlRmtInf><AddtlRmtInf>second</AddtlRmtInf>"
        "<Ustrd>not a line of the remittance information</Ustrd></Strd>"
        "<Strd><RfrdDocInf><Nb>A</Nb></RfrdDocInf><RfrdDocInf><Nb>B</Nb></RfrdDocInf>"
        "<CdtrRefInf><Ref>210000000003139471430009017</Ref></CdtrRefInf></Strd>"
        "<Strd/><Strd>\n</Strd>"
        "<Strd><AddtlRmtInf>?REJECT?0</AddtlRmtInf><AddtlRmtInf><![CDATA[?ERROR?000 <1>]]>"
        "</AddtlRmtInf></Strd>"
        "<Ustrd>four</Ustrd></RmtInf>");
    EXPECT_EQ(value.unstructured, (QList<QString>{u"one"_s, u"two"_s, u"four"_s}));
    const Camt053Structured &structured = value.structured;
    EXPECT_EQ(structured.docInfo.type.code.code, u"CINV"_s);
    EXPECT_EQ(structured.docInfo.number, u"2024-17"_s);
    EXPECT_EQ(structured.docInfo.date, u"2024-03-01"_s);
    EXPECT_EQ(structured.docInfo.issuer, u"Seller"_s);
    EXPECT_EQ(structured.amount->duePayable, (Camt053Amount{u"10"_s, u"CHF"_s}));
    EXPECT_EQ(structured.creditor.type.code.code, u"SCOR"_s);
    EXPECT_EQ(structured.creditor.issuer, u"ISO"_s);
    EXPECT_EQ(structured.creditor.reference, u"RF18539007547034"_s);
    EXPECT_EQ(structured.invoicer->name, u"Invoicer"_s);
    EXPECT_EQ(structured.invoicer->address->country, u"CH"_s);
    EXPECT_EQ(structured.invoicee->countryOfResidence, u"LI"_s);
    EXPECT_EQ(structured.addInfo, u"first"_s);
    EXPECT_EQ(structured.addInfoLines, (QList<QString>{u"first"_s, u"second"_s}));
    // Every block is kept, the first one as `structured` too; within a block every document and
    // every line of additional information, CDATA text included. An empty block carries
    // nothing and is not kept.
    ASSERT_EQ(value.structuredBlocks.size(), 3);
    EXPECT_EQ(value.structuredBlocks[0], structured);
    const Camt053Structured &second = value.structuredBlocks[1];
    EXPECT_EQ(second.docInfo.number, u"A"_s);
    ASSERT_EQ(second.documents.size(), 2);
    EXPECT_EQ(second.documents[1].number, u"B"_s);
    EXPECT_EQ(second.creditor.reference, u"210000000003139471430009017"_s);
    EXPECT_EQ(value.structuredBlocks[2].addInfoLines,
              (QList<QString>{u"?REJECT?0"_s, u"?ERROR?000 <1>"_s}));
}

TEST(Camt053ReferredDocumentAmountDeserializer, ReadsEveryAmountInBothEditions)
{
    Camt053ReferredDocumentAmountDeserializer current;
    const Camt053ReferredDocumentAmount value = readWith(
        current, "<RfrdDocAmt><DuePyblAmt Ccy=\"CHF\">100.00</DuePyblAmt>"
                 "<DscntApldAmt><Tp><Cd>APDS</Cd></Tp><Amt Ccy=\"CHF\">2.00</Amt></DscntApldAmt>"
                 "<CdtNoteAmt Ccy=\"CHF\">5.00</CdtNoteAmt>"
                 "<TaxAmt><Tp><Prtry>VAT</Prtry></Tp><Amt Ccy=\"CHF\">7.70</Amt></TaxAmt>"
                 "<TaxAmt><Amt Ccy=\"CHF\">0.30</Amt></TaxAmt>"
                 "<AdjstmntAmtAndRsn><Amt Ccy=\"CHF\">1.00</Amt><CdtDbtInd>DBIT</CdtDbtInd>"
                 "<Rsn>DI</Rsn><AddtlInf>rounding</AddtlInf></AdjstmntAmtAndRsn>"
                 "<RmtdAmt Ccy=\"CHF\">93.00</RmtdAmt></RfrdDocAmt>");
    const Camt053ReferredDocumentAmount expected{
        {u"100.00"_s, u"CHF"_s},
        {{{u"APDS"_s, QString()}, {u"2.00"_s, u"CHF"_s}}},
        {u"5.00"_s, u"CHF"_s},
        {{{QString(), u"VAT"_s}, {u"7.70"_s, u"CHF"_s}}, {{}, {u"0.30"_s, u"CHF"_s}}},
        {{{u"1.00"_s, u"CHF"_s}, CreditDebitType::debit, u"DI"_s, u"rounding"_s}},
        {u"93.00"_s, u"CHF"_s},
        {}};
    EXPECT_EQ(value, expected);

    // The 2009 edition writes the discount and tax amounts in their elements themselves.
    Camt053ReferredDocumentAmountDeserializer older;
    const Camt053ReferredDocumentAmount olderValue =
        readWith(older, "<RfrdDocAmt><DscntApldAmt Ccy=\"EUR\">2.00</DscntApldAmt>"
                        "<TaxAmt Ccy=\"EUR\">7.70</TaxAmt></RfrdDocAmt>");
    EXPECT_EQ(olderValue.discountsApplied,
              (QList<Camt053TypedAmount>{{{}, {u"2.00"_s, u"EUR"_s}}}));
    EXPECT_EQ(olderValue.taxes, (QList<Camt053TypedAmount>{{{}, {u"7.70"_s, u"EUR"_s}}}));

    // From the 2023 edition on every amount comes with its type of the ISO code set; those the
    // earlier editions give an element of their own fill the same fields, the first of each
    // kind where the field takes one, and the list keeps them all, of types the set lacks too.
    Camt053ReferredDocumentAmountDeserializer typed;
    const auto amountAndType = [](const char *code, const char *amount) {
        return "<RmtAmtAndTp><Tp><Cd>" + QByteArray(code) + "</Cd></Tp><Amt Ccy=\"CHF\">" + amount +
               "</Amt></RmtAmtAndTp>";
    };
    const QByteArray typedXML =
        "<RfrdDocAmt>" + amountAndType("DUPA", "100.00") + amountAndType("APDS", "2.00") +
        amountAndType("CREN", "5.00") + amountAndType("TAXS", "7.70") +
        amountAndType("PROV", "0.30") + amountAndType("REMI", "93.00") +
        amountAndType("DUPA", "99.00") + amountAndType("DUEP", "1.50") +
        "<RmtAmtAndTp><Tp><Prtry>TAXS</Prtry></Tp><Amt Ccy=\"CHF\">0.10</Amt></RmtAmtAndTp>"
        "<AdjstmntAmtAndRsn><Amt Ccy=\"CHF\">1.00</Amt><CdtDbtInd>DBIT</CdtDbtInd>"
        "<Rsn>DI</Rsn><AddtlInf>rounding</AddtlInf></AdjstmntAmtAndRsn></RfrdDocAmt>";
    const Camt053ReferredDocumentAmount typedValue = readWith(typed, typedXML.constData());
    const auto typedAmount = [](const char *code, const char *amount) {
        return Camt053TypedAmount{{QString::fromLatin1(code), QString()},
                                  {QString::fromLatin1(amount), u"CHF"_s}};
    };
    EXPECT_EQ(typedValue.duePayable, expected.duePayable);
    EXPECT_EQ(typedValue.creditNote, expected.creditNote);
    EXPECT_EQ(typedValue.remitted, expected.remitted);
    EXPECT_EQ(typedValue.adjustments, expected.adjustments);
    EXPECT_EQ(typedValue.discountsApplied, QList<Camt053TypedAmount>{typedAmount("APDS", "2.00")});
    EXPECT_EQ(typedValue.taxes, (QList<Camt053TypedAmount>{typedAmount("TAXS", "7.70"),
                                                           typedAmount("PROV", "0.30")}));
    ASSERT_EQ(typedValue.amountsAndTypes.size(), 9);
    EXPECT_EQ(typedValue.amountsAndTypes[7], typedAmount("DUEP", "1.50"));
    EXPECT_EQ(typedValue.amountsAndTypes[8].type.proprietary, u"TAXS"_s);
}

TEST(Camt053ReferredDocumentAmountDeserializer, FillsFieldsByTheISOCodeSet)
{
    // ExternalDocumentAmountType1Code with the names ISO 20022 gives its codes; the discount
    // and tax codes are also the whole of ExternalDiscountAmountType1Code and
    // ExternalTaxAmountType1Code, by which the earlier editions type their discounts and taxes.
    using Field = Camt053DocumentAmountField;
    const struct {
        const char *code;
        const char *name;
    } codeSet[] = {
        {"APDS", "AdditionalPromotionalDiscount"},
        {"CHAR", "NewCharges"},
        {"CITY", "CityTax"},
        {"CNTY", "CountyTax"},
        {"CREN", "CreditNote"},
        {"CRTL", "AvailableCredit"},
        {"DUPA", "DuePayable"},
        {"ESCO", "Escrow"},
        {"FEES", "Fees"},
        {"INSU", "Insurance"},
        {"INTC", "InterestCharges"},
        {"INTE", "InterestPayment"},
        {"LOCL", "LocalTax"},
        {"MIDU", "MinimumDue"},
        {"OBAL", "OutstandingBalance"},
        {"PADU", "PastDue"},
        {"PBAL", "PreviousBalance"},
        {"PRIN", "OutstandingPrincipal"},
        {"PROV", "ProvinceTax"},
        {"REMI", "Remitted"},
        {"SBAL", "StatementBalance"},
        {"STAT", "StateTax"},
        {"STDS", "StandingDiscount"},
        {"TAXS", "Tax"},
        {"TMDS", "TermsDiscount"},
        {"TOTA", "TotalPayment"},
    };
    const auto table = camt053DocumentAmountTypes();
    ASSERT_EQ(table.size(), std::size(codeSet));
    for (std::size_t index = 0; index < table.size(); ++index) {
        const QString code = QString::fromLatin1(codeSet[index].code);
        const QString name = QString::fromLatin1(codeSet[index].name);
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(table[index].code, code);
        EXPECT_EQ(table[index].name, name);
        // The field follows the name: the kinds of amount the earlier editions have elements
        // for, by what the code set calls them; any other kind is only in the typed list.
        const Field byName = name == u"DuePayable"                       ? Field::duePayable
                             : name == u"Remitted"                       ? Field::remitted
                             : name == u"CreditNote"                     ? Field::creditNote
                             : name.endsWith(u"Discount"_s)              ? Field::discountApplied
                             : name == u"Tax" || name.endsWith(u"Tax"_s) ? Field::tax
                                                                         : Field::none;
        EXPECT_EQ(table[index].field, byName);
        EXPECT_EQ(camt053DocumentAmountField(code), byName);
    }
    for (const char *taxOfEarlierEditions : {"CITY", "CNTY", "LOCL", "PROV", "STAT"})
        EXPECT_EQ(camt053DocumentAmountField(QString::fromLatin1(taxOfEarlierEditions)),
                  Field::tax);
    for (const char *discountOfEarlierEditions : {"APDS", "STDS", "TMDS"}) {
        EXPECT_EQ(camt053DocumentAmountField(QString::fromLatin1(discountOfEarlierEditions)),
                  Field::discountApplied);
    }
    // A plain discount, which the set does not list, can only be one; codes the set lacks, and
    // codes written in another case, fill nothing.
    EXPECT_EQ(camt053DocumentAmountField(u"DISC"), Field::discountApplied);
    for (const char16_t *other : {u"DUEP", u"RPAI", u"dupa", u"", u"DUPAX"})
        EXPECT_EQ(camt053DocumentAmountField(other), Field::none);
}

TEST(Camt053RefDocInfoDeserializer, ReadsTheRelatedDateOfEveryEdition)
{
    Camt053RefDocInfoDeserializer older;
    const Camt053RefDocInfo olderValue =
        readWith(older, "<RfrdDocInf><Nb>1</Nb><RltdDt>2024-03-01</RltdDt></RfrdDocInf>");
    EXPECT_EQ(olderValue.date, u"2024-03-01"_s);
    EXPECT_EQ(olderValue.dateType, Camt053CodeOrProprietary());
    // From the 2023 edition on the date comes with its type (ISO's ExternalDateType1Code): the
    // invoice date is the document's own date; every typed date is kept with its type.
    const struct {
        const char *type;
        const char *date;
    } cases[] = {
        {"<Cd>INDA</Cd>", "2024-03-01"}, {"<Cd>PADD</Cd>", ""},       {"<Cd>NXBD</Cd>", ""},
        {"<Cd>NTAV</Cd>", ""},           {"<Prtry>INDA</Prtry>", ""}, {"", "2024-03-01"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        Camt053RefDocInfoDeserializer typed;
        const QByteArray xml = "<RfrdDocInf><Nb>1</Nb><RltdDt>" +
                               (*c.type ? "<Tp>" + QByteArray(c.type) + "</Tp>" : QByteArray()) +
                               "<Dt>2024-03-01</Dt></RltdDt></RfrdDocInf>";
        const Camt053RefDocInfo typedValue = readWith(typed, xml.constData());
        EXPECT_EQ(typedValue.date, QString::fromLatin1(c.date));
        EXPECT_EQ(typedValue.typedDate, u"2024-03-01"_s);
        EXPECT_EQ(typedValue.dateType.code + typedValue.dateType.proprietary,
                  QString::fromLatin1(c.type).remove(QRegularExpression(u"<[^>]*>"_s)));
    }
}

TEST(Camt053TransactionDetailsDeserializer, ReadsAmountsCodesAndCharges)
{
    Camt053TransactionDetailsDeserializer transaction;
    const Camt053TransactionDetails value = readWith(
        transaction,
        "<TxDtls><AmtDtls>"
        "<InstdAmt><Amt Ccy=\"EUR\">100.00</Amt><CcyXchg><SrcCcy>EUR</SrcCcy>"
        "<TrgtCcy>CHF</TrgtCcy><XchgRate>0.9512</XchgRate></CcyXchg></InstdAmt>"
        "<TxAmt><Amt Ccy=\"CHF\">95.12</Amt></TxAmt>"
        "<CntrValAmt><Amt Ccy=\"CHF\">95.12</Amt></CntrValAmt></AmtDtls>"
        "<BkTxCd><Domn><Cd>PMNT</Cd><Fmly><Cd>RCDT</Cd><SubFmlyCd>VCOM</SubFmlyCd></Fmly>"
        "</Domn><Prtry><Cd>101</Cd><Issr>Bank</Issr></Prtry></BkTxCd>"
        "<Chrgs><TtlChrgsAndTaxAmt Ccy=\"CHF\">3.00</TtlChrgsAndTaxAmt>"
        "<Rcrd><Amt Ccy=\"CHF\">1.00</Amt><CdtDbtInd>DBIT</CdtDbtInd><ChrgInclInd>true"
        "</ChrgInclInd><Br>DEBT</Br><Tax><Id>V1</Id><Rate>7.7</Rate><Amt Ccy=\"CHF\">0.08</Amt>"
        "</Tax></Rcrd>"
        "<Rcrd><Amt Ccy=\"CHF\">1.50</Amt></Rcrd><Rcrd><Amt Ccy=\"CHF\">0.50</Amt></Rcrd>"
        "</Chrgs>"
        "<CdtDbtInd>CRDT</CdtDbtInd>"
        "<Purp><Prtry>SALA</Prtry></Purp>"
        "<RltdDts><AccptncDtTm>2024-03-01T10:00:00</AccptncDtTm>"
        "<IntrBkSttlmDt>2024-03-02</IntrBkSttlmDt><TxDtTm>not read</TxDtTm></RltdDts>"
        "<RltdPric><DealPric><Tp><ValTp>PARV</ValTp></Tp><Val><Amt Ccy=\"CHF\">12.5</Amt></Val>"
        "</DealPric></RltdPric>"
        "<AddtlTxInf>Additional text</AddtlTxInf></TxDtls>");
    // Without an own amount the booked transaction amount stands in; the charge's mark is not
    // the transaction's.
    EXPECT_EQ(value.amount, (Camt053Amount{u"95.12"_s, u"CHF"_s}));
    EXPECT_EQ(value.creditDebitType, CreditDebitType::credit);
    const Camt053ExchangeAmount &instructed = value.amountDetails->instructedAmouont;
    EXPECT_EQ(instructed.amount, (Camt053Amount{u"100.00"_s, u"EUR"_s}));
    EXPECT_EQ(instructed.exchangeRate, (Camt053ExchangeRate{u"EUR"_s, u"CHF"_s, u"0.9512"_s}));
    EXPECT_EQ(value.amountDetails->transactionAmount.amount.numberString, u"95.12"_s);
    EXPECT_EQ(value.amountDetails->transactionAmount.exchangeRate, Camt053ExchangeRate());
    EXPECT_EQ(value.amountDetails->counterValueAmount.amount.currency, u"CHF"_s);
    EXPECT_EQ(
        value.bankTransactionCode,
        (Camt053BankTransactionCode{{u"PMNT"_s, {u"RCDT"_s, u"VCOM"_s}}, {u"101"_s, u"Bank"_s}}));
    EXPECT_EQ(value.charges->totalChargesAndTaxAmount, u"3.00"_s);
    ASSERT_EQ(value.charges->records.size(), 3);
    EXPECT_EQ(value.charges->records[0],
              (Camt053ChargesRecord{{u"1.00"_s, u"CHF"_s},
                                    CreditDebitType::debit,
                                    u"true"_s,
                                    u"DEBT"_s,
                                    {u"V1"_s, u"7.7"_s, {u"0.08"_s, u"CHF"_s}}}));
    EXPECT_EQ(value.charges->records[1].amount.numberString, u"1.50"_s);
    EXPECT_EQ(value.charges->records[2].amount.numberString, u"0.50"_s);
    EXPECT_EQ(value.purpose, (Camt053Purpose{QString(), u"SALA"_s}));
    EXPECT_EQ(value.relatedDates, (Camt053RelatedDates{u"2024-03-01T10:00:00"_s, u"2024-03-02"_s}));
    EXPECT_EQ(value.relatedPrice->dealPrice,
              (Camt053Price{QString(), u"PARV"_s, QString(), {u"12.5"_s, u"CHF"_s}}));
    EXPECT_EQ(value.addInfo, u"Additional text"_s);
}

TEST(Camt053TransactionDetailsDeserializer, ReadsTheChargesAndPriceOfThe2009Edition)
{
    // Each "Chrgs" holds one charge; the deal price is an amount.
    Camt053TransactionDetailsDeserializer transaction;
    const Camt053TransactionDetails value =
        readWith(transaction,
                 "<TxDtls><Chrgs><TtlChrgsAndTaxAmt Ccy=\"CHF\">3.00</TtlChrgsAndTaxAmt>"
                 "<Amt Ccy=\"CHF\">1.00</Amt><CdtDbtInd>DBIT</CdtDbtInd><Br>CRED</Br></Chrgs>"
                 "<Chrgs><Amt Ccy=\"CHF\">2.00</Amt><Tax><Rate>8</Rate></Tax></Chrgs>"
                 "<RltdPric><DealPric Ccy=\"EUR\">99.5</DealPric>"
                 "<Prtry><Tp>BANK</Tp><Pric Ccy=\"EUR\">99.4</Pric></Prtry></RltdPric></TxDtls>");
    const QList<Camt053ChargesRecord> records{
        {{u"1.00"_s, u"CHF"_s}, CreditDebitType::debit, QString(), u"CRED"_s, {}},
        {{u"2.00"_s, u"CHF"_s}, std::nullopt, QString(), QString(), {QString(), u"8"_s, {}}}};
    EXPECT_EQ(value.charges, (Camt053Charges{u"3.00"_s, records}));
    EXPECT_EQ(value.relatedPrice->dealPrice.amount, (Camt053Amount{u"99.5"_s, u"EUR"_s}));
    EXPECT_EQ(value.relatedPrice->proprietary,
              (QList<Camt053ProprietaryPrice>{{u"BANK"_s, {u"99.4"_s, u"EUR"_s}}}));
}

TEST(Camt053TransactionDetailsDeserializer, PrefersItsOwnAmountThenTransactionThenInstructed)
{
    const char *instructed = "<InstdAmt><Amt Ccy=\"USD\">110.00</Amt></InstdAmt>";
    const char *booked = "<TxAmt><Amt Ccy=\"EUR\">100.00</Amt></TxAmt>";
    const struct {
        const char *name;
        QByteArray inside;
        Camt053Amount amount;
        std::optional<CreditDebitType> type;
    } cases[] = {
        {"own amount after the amount details",
         "<AmtDtls>" + QByteArray(instructed) + booked +
             "</AmtDtls><Amt Ccy=\"CHF\">95.00</Amt><CdtDbtInd>DBIT</CdtDbtInd>",
         {u"95.00"_s, u"CHF"_s},
         CreditDebitType::debit},
        {"transaction amount before instructed",
         "<AmtDtls>" + QByteArray(instructed) + booked + "</AmtDtls>",
         {u"100.00"_s, u"EUR"_s},
         std::nullopt},
        {"instructed amount alone",
         "<AmtDtls>" + QByteArray(instructed) + "</AmtDtls>",
         {u"110.00"_s, u"USD"_s},
         std::nullopt},
        {"a charge is no amount of the transaction",
         "<Chrgs><Amt Ccy=\"CHF\">2.00</Amt><CdtDbtInd>DBIT</CdtDbtInd></Chrgs>",
         {},
         std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Camt053TransactionDetailsDeserializer transaction;
        const QByteArray xml = "<TxDtls>" + c.inside + "</TxDtls>";
        const Camt053TransactionDetails value = readWith(transaction, xml.constData());
        EXPECT_EQ(value.amount, c.amount);
        EXPECT_EQ(value.creditDebitType, c.type);
    }
}

TEST(Camt053TransactionDetailsDeserializer, ReadsItsReferences)
{
    Camt053TransactionDetailsDeserializer transaction;
    const Camt053TransactionDetails value = readWith(
        transaction,
        "<TxDtls><Refs><MsgId>M</MsgId><AcctSvcrRef>S</AcctSvcrRef><PmtInfId>P</PmtInfId>"
        "<InstrId>I</InstrId><EndToEndId>E</EndToEndId><TxId>T</TxId><MndtId>X</MndtId>"
        "<ClrSysRef>C</ClrSysRef><UETR>eb6305c9-1f7f-49de-aed0-16487c27b42d</UETR>"
        "<Prtry><Tp>BANK</Tp><Ref>R1</Ref></Prtry><Prtry><Tp>CHQ</Tp><Ref>R2</Ref></Prtry></Refs>"
        "<RmtInf><Ustrd>MsgId</Ustrd></RmtInf></TxDtls>");
    EXPECT_EQ(value.references, (Camt053References{u"M"_s,
                                                   u"S"_s,
                                                   u"P"_s,
                                                   u"I"_s,
                                                   u"E"_s,
                                                   u"T"_s,
                                                   u"X"_s,
                                                   u"C"_s,
                                                   u"eb6305c9-1f7f-49de-aed0-16487c27b42d"_s,
                                                   {{u"BANK"_s, u"R1"_s}, {u"CHQ"_s, u"R2"_s}}}));
}

TEST(Camt053TransactionDetailsDeserializer, ReadsReturnInformation)
{
    const struct {
        const char *name;
        const char *reason;
        Camt053CodeOrProprietary code;
    } cases[] = {
        {"reason through CdOrPrtry",
         "<Rsn><CdOrPrtry><Cd>AC04</Cd></CdOrPrtry></Rsn>",
         {u"AC04"_s, QString()}},
        {"reason code directly below Rsn", "<Rsn><Cd>MS03</Cd></Rsn>", {u"MS03"_s, QString()}},
        {"proprietary reason directly below Rsn",
         "<Rsn><Prtry>X1</Prtry></Rsn>",
         {QString(), u"X1"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Camt053TransactionDetailsDeserializer transaction;
        const QByteArray xml =
            "<TxDtls><RtrInf><OrgnlBkTxCd><Domn><Cd>PMNT</Cd></Domn>"
            "</OrgnlBkTxCd>" +
            QByteArray(c.reason) +
            "<Orgtr><Nm>Bank</Nm><PstlAdr><Ctry>NL</Ctry></PstlAdr></Orgtr>"
            "<AddtlInf>a</AddtlInf><AddtlInf>b</AddtlInf><AddtlInf>c</AddtlInf></RtrInf>"
            "<RtrInf><AddtlInf>second</AddtlInf></RtrInf></TxDtls>";
        const Camt053ReturnInfo info = readWith(transaction, xml.constData()).returnInfo;
        EXPECT_EQ(info.originalBankTransactionCode.domain.code, u"PMNT"_s);
        EXPECT_EQ(info.reason.code, c.code);
        EXPECT_EQ(info.originator.address.country, u"NL"_s);
        EXPECT_EQ(info.addInfo, (QList<QString>{u"a"_s, u"b"_s, u"c"_s}));
    }

    Camt053TransactionDetailsDeserializer empty;
    EXPECT_EQ(readWith(empty, "<TxDtls/>"), Camt053TransactionDetails());
}

TEST(Camt053EntityDeserializer, ReadsDetailsBatchAndEveryTransaction)
{
    Camt053EntityDeserializer entry;
    const Camt053Entity value = readWith(
        entry, "<Ntry><NtryRef>R1</NtryRef><Amt Ccy=\"CHF\">12.00</Amt>"
               "<CdtDbtInd>DBIT</CdtDbtInd><Sts>PDNG</Sts><BookgDt><Dt>2024-03-01</Dt></BookgDt>"
               "<ValDt><DtTm>2024-03-02T08:00:00Z</DtTm></ValDt>"
               "<BkTxCd><Prtry><Cd>K44</Cd></Prtry></BkTxCd>"
               "<AddtlInfInd><MsgNmId>camt.054</MsgNmId><MsgId>M-54</MsgId></AddtlInfInd>"
               "<NtryDtls><Btch><MsgId>B-1</MsgId><PmtInfId>P-1</PmtInfId><NbOfTxs>3</NbOfTxs>"
               "<TtlAmt Ccy=\"CHF\">12.00</TtlAmt><CdtDbtInd>DBIT</CdtDbtInd></Btch>"
               "<TxDtls><Refs><AcctSvcrRef>INNER</AcctSvcrRef></Refs>"
               "<Amt Ccy=\"EUR\">5.00</Amt></TxDtls>"
               "<TxDtls><Amt Ccy=\"EUR\">4.00</Amt></TxDtls>"
               "<TxDtls><Amt Ccy=\"EUR\">3.00</Amt></TxDtls></NtryDtls>"
               "<NtryDtls><TxDtls><Amt Ccy=\"USD\">7.00</Amt></TxDtls></NtryDtls>"
               "<AddtlNtryInf>Sammelgutschrift</AddtlNtryInf></Ntry>");
    EXPECT_EQ(value.reference, u"R1"_s);
    EXPECT_EQ(value.creditDebitIndicator, CreditDebitType::debit);
    EXPECT_FALSE(value.reversalIndicator);
    EXPECT_EQ(value.addInfo, u"Sammelgutschrift"_s);
    EXPECT_EQ(value.amount, (Camt053Amount{u"12.00"_s, u"CHF"_s}));
    EXPECT_EQ(value.bookingDate, QDateTime(QDate(2024, 3, 1), QTime(0, 0), QTimeZone::utc()));
    EXPECT_EQ(value.valueDate, QDateTime(QDate(2024, 3, 2), QTime(8, 0), QTimeZone::utc()));
    EXPECT_EQ(value.status, (Camt053CodeOrProprietary{u"PDNG"_s, QString()}));
    EXPECT_EQ(value.bankTransactionCode->proprietary.code, u"K44"_s);
    // The transaction's reference is not the entry's.
    EXPECT_EQ(value.accountServiceReference, QString());
    EXPECT_EQ(value.details[0].transactions[0].references->accountServiceReference, u"INNER"_s);
    EXPECT_EQ(value.addInfoIndicator, (Camt053AddInfoIndicator{u"camt.054"_s, u"M-54"_s}));
    ASSERT_EQ(value.details.size(), 2);
    EXPECT_EQ(value.details[0].batch, (Camt053BatchDetails{u"B-1"_s, u"P-1"_s, u"3"_s, u"12.00"_s,
                                                           CreditDebitType::debit}));
    EXPECT_EQ(value.details[0].transactionDetails().amount.numberString, u"5.00"_s);
    QList<QString> amounts;
    for (const Camt053TransactionDetails &transaction : value.details[0].transactions)
        amounts.append(transaction.amount.numberString);
    EXPECT_EQ(amounts, (QList<QString>{u"5.00"_s, u"4.00"_s, u"3.00"_s}));
    EXPECT_EQ(value.details[1].transactionDetails().amount.currency, u"USD"_s);
    EXPECT_EQ(value.details[1].transactions.size(), 1);

    Camt053EntityDeserializer bare;
    EXPECT_TRUE(readWith(bare, "<Ntry><Amt Ccy=\"CHF\">1</Amt></Ntry>").details.isEmpty());

    const struct {
        const char *text;
        bool reversal;
    } reversals[] = {{"true", true}, {"1", true}, {"false", false}, {"TRUE", false}};
    for (const auto &c : reversals) {
        SCOPED_TRACE(c.text);
        Camt053EntityDeserializer reversed;
        const QByteArray xml = "<Ntry><RvslInd>" + QByteArray(c.text) + "</RvslInd></Ntry>";
        EXPECT_EQ(readWith(reversed, xml.constData()).reversalIndicator, c.reversal);
    }
    // The newer editions write the status as a code or the bank's own text.
    const struct {
        const char *xml;
        Camt053CodeOrProprietary status;
    } statuses[] = {{"<Ntry><Sts><Cd>INFO</Cd></Sts></Ntry>", {u"INFO"_s, QString()}},
                    {"<Ntry><Sts><Prtry>X</Prtry></Sts></Ntry>", {QString(), u"X"_s}}};
    for (const auto &c : statuses) {
        SCOPED_TRACE(c.xml);
        Camt053EntityDeserializer newer;
        EXPECT_EQ(readWith(newer, c.xml).status, c.status);
    }
    Camt053EntityDeserializer emptyDetails;
    const Camt053Entity withEmpty = readWith(emptyDetails, "<Ntry><NtryDtls/></Ntry>");
    ASSERT_EQ(withEmpty.details.size(), 1);
    EXPECT_TRUE(withEmpty.details[0].transactions.isEmpty());
    EXPECT_EQ(withEmpty.details[0].transactionDetails(), Camt053TransactionDetails());
}

TEST(Camt053EntityDeserializer, FirstTransactionEqualsTheFirstOfTheListInEveryEntry)
{
    // One statement, so that the readers of entries, details and transactions are reused from
    // entry to entry and from details to details.
    Camt053StatementDeserializer statement;
    const Camt053Statement value = readWith(
        statement,
        "<Stmt>"
        "<Ntry><NtryDtls><TxDtls><Amt Ccy=\"CHF\">1.00</Amt><RltdPties><Dbtr><Nm>A</Nm>"
        "<PstlAdr><AdrLine>L1</AdrLine></PstlAdr></Dbtr></RltdPties></TxDtls>"
        "<TxDtls><Amt Ccy=\"CHF\">2.00</Amt></TxDtls></NtryDtls>"
        "<NtryDtls><TxDtls><Refs><EndToEndId>E</EndToEndId></Refs></TxDtls></NtryDtls></Ntry>"
        "<Ntry><NtryDtls/><NtryDtls><Btch><MsgId>B</MsgId></Btch></NtryDtls></Ntry>"
        "<Ntry><NtryDtls><TxDtls><TxDtls><Amt Ccy=\"EUR\">3.00</Amt></TxDtls>"
        "<Amt Ccy=\"EUR\">4.00</Amt></TxDtls><TxDtls><Amt Ccy=\"EUR\">5.00</Amt></TxDtls>"
        "</NtryDtls></Ntry>"
        "<Ntry><NtryDtls><TxDtls><RmtInf><Ustrd>U</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>"
        "</Stmt>");
    ASSERT_EQ(value.entities.size(), 4);
    QList<QList<QString>> firstAmounts;
    for (const Camt053Entity &entry : value.entities) {
        QList<QString> amounts;
        for (const Camt053EntryDetails &details : entry.details) {
            EXPECT_EQ(details.transactionDetails(), details.transactions.value(0));
            amounts.append(details.transactionDetails().amount.numberString);
        }
        firstAmounts.append(amounts);
    }
    const QList<QList<QString>> expected{
        {u"1.00"_s, QString()}, {QString(), QString()}, {u"4.00"_s}, {QString()}};
    EXPECT_EQ(firstAmounts, expected);
    const Camt053EntryDetails &first = value.entities[0].details[0];
    EXPECT_EQ(first.transactionDetails().relatedParties->debtor->address->addressLines,
              QList<QString>{u"L1"_s});
    EXPECT_EQ(first.transactions.size(), 2);
    EXPECT_EQ(value.entities[0].details[1].transactionDetails().references->endToEndID, u"E"_s);
    EXPECT_EQ(value.entities[0].details[1].transactionDetails().relatedParties,
              Camt053RelatedParties());
    EXPECT_EQ(value.entities[1].details[1].batch->messageID, u"B"_s);
    EXPECT_EQ(value.entities[2].details[0].transactions.size(), 2);
    EXPECT_EQ(value.entities[3].details[0].transactionDetails().remittanceInfo->unstructured,
              QList<QString>{u"U"_s});
}

TEST(Camt053BankToCustomerStatementDeserializer, ReadsStatementsInDocumentOrder)
{
    Camt053BankToCustomerStatementDeserializer top;
    const Camt053BankToCustomerStatement value = readWith(
        top, "<Document><BkToCstmrStmt><GrpHdr><MsgId>G</MsgId></GrpHdr>"
             "<Stmt><Acct><Id><IBAN>CH1</IBAN></Id></Acct>"
             "<Bal><Amt Ccy=\"CHF\">1</Amt><CdtDbtInd>CRDT</CdtDbtInd></Bal>"
             "<Bal><Tp><CdOrPrtry><Cd>CLBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"CHF\">3</Amt>"
             "<CdtDbtInd>DBIT</CdtDbtInd></Bal>"
             "<Bal><Tp><CdOrPrtry><Prtry>BANK</Prtry></CdOrPrtry></Tp></Bal>"
             "<Ntry><Amt Ccy=\"CHF\">2</Amt></Ntry></Stmt>"
             "<Stmt><Acct><Id><IBAN>CH2</IBAN></Id></Acct></Stmt>"
             "</BkToCstmrStmt>"
             "<BkToCstmrStmt><Stmt><Acct><Id><IBAN>CH3</IBAN></Id></Acct></Stmt></BkToCstmrStmt>"
             "</Document>");
    ASSERT_EQ(value.statements.size(), 2);
    EXPECT_EQ(value.statements[0].account.id.iban, u"CH1"_s);
    const QList<Camt053Balance> balances{
        {{u"1"_s, u"CHF"_s}, CreditDebitType::credit, {}, std::nullopt},
        {{u"3"_s, u"CHF"_s}, CreditDebitType::debit, {u"CLBD"_s, QString()}, std::nullopt},
        {{}, std::nullopt, {QString(), u"BANK"_s}, std::nullopt}};
    EXPECT_EQ(value.statements[0].balances, balances);
    ASSERT_EQ(value.statements[0].entities.size(), 1);
    EXPECT_EQ(value.statements[0].entities[0].amount.numberString, u"2"_s);
    EXPECT_EQ(value.statements[1].account.id.iban, u"CH2"_s);
    EXPECT_TRUE(value.statements[1].balances.isEmpty());
    EXPECT_TRUE(value.statements[1].entities.isEmpty());
}

} // namespace
} // namespace tarnwick
