#include <support/rules/entryfixture.h>

#include <rules/addressviewmodel.h>
#include <model/address.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using Setter = void (AddressViewModel::*)(const QString &);
using Getter = QString (AddressViewModel::*)() const;
using Events = AddressViewModel::TextChanges (AddressViewModel::*)() const;

struct Field {
    const char *name;
    Setter set;
    Getter get;
    Events changed;
};

const Field fields[] = {
    {"name", &AddressViewModel::setName, &AddressViewModel::name, &AddressViewModel::nameChanged},
    {"street", &AddressViewModel::setStreet, &AddressViewModel::street,
     &AddressViewModel::streetChanged},
    {"buildingNo", &AddressViewModel::setBuildingNo, &AddressViewModel::buildingNo,
     &AddressViewModel::buildingNoChanged},
    {"postalCode", &AddressViewModel::setPostalCode, &AddressViewModel::postalCode,
     &AddressViewModel::postalCodeChanged},
    {"city", &AddressViewModel::setCity, &AddressViewModel::city, &AddressViewModel::cityChanged},
};

TEST(AddressViewModel, EveryAssignmentNotifiesAndRecordsUndo)
{
    for (const Field &field : fields) {
        SCOPED_TRACE(field.name);
        platform::UndoManager undoManager;
        undoManager.setGroupsByEvent(false);
        AddressViewModel model(&undoManager);
        QStringList seen;
        (model.*field.changed)()->add(
            [&seen](const ValueChange<QString> &change) { seen.append(change.newValue); });
        (model.*field.set)(u"A"_s);
        (model.*field.set)(u"A"_s);
        EXPECT_EQ(seen, QStringList({u"A"_s, u"A"_s}));

        // The equal value was a step of its own; redo goes through the same setter.
        ASSERT_TRUE(undoManager.undo());
        EXPECT_EQ((model.*field.get)(), u"A"_s);
        ASSERT_TRUE(undoManager.undo());
        EXPECT_EQ((model.*field.get)(), QString());
        EXPECT_FALSE(undoManager.canUndo());
        ASSERT_TRUE(undoManager.redo());
        EXPECT_EQ((model.*field.get)(), u"A"_s);
    }

    AddressViewModel without(nullptr);
    without.setName(u"no manager, no undo"_s);
    EXPECT_EQ(without.name(), u"no manager, no undo"_s);
}

TEST(AddressViewModel, EqualityIsExactAndOnlyBetweenAddressModels)
{
    AddressViewModel first(nullptr);
    AddressViewModel second(nullptr);
    EXPECT_TRUE(first.isEqual(&second));
    first.setCity(u"Zürich"_s);
    second.setCity(u"zürich"_s);
    EXPECT_FALSE(first.isEqual(&second));
    second.setCity(u"Zürich"_s);
    EXPECT_TRUE(first.isEqual(&second));
    EXPECT_FALSE(first.isEqual(static_cast<const QObject *>(nullptr)));
    QObject other;
    EXPECT_FALSE(first.isEqual(&other));
}

TEST(AddressViewModel, LoadsTheFiveTextsAndEmptiesWithoutAddress)
{
    test::EntryFixture fixture;
    Address *stored = Address::insertNew(*fixture.context);
    stored->setName(u"Muster AG"_s);
    stored->setStreet(u"Bahnhofstrasse"_s);
    stored->setPostalCode(u"8000"_s);
    stored->setCity(u"Zürich"_s);
    stored->setCountryCode(u"CH"_s);

    AddressViewModel model(nullptr);
    model.setBuildingNo(u"old"_s);
    QStringList order;
    for (const Field &field : fields) {
        (model.*field.changed)()->add([&order, &field](const ValueChange<QString> &) {
            order.append(QString::fromLatin1(field.name));
        });
    }
    model.load(stored);
    EXPECT_EQ(order,
              QStringList({u"name"_s, u"street"_s, u"buildingNo"_s, u"postalCode"_s, u"city"_s}));
    EXPECT_EQ(model.name(), u"Muster AG"_s);
    EXPECT_EQ(model.buildingNo(), QString());
    EXPECT_EQ(model.city(), u"Zürich"_s);

    model.load(nullptr);
    EXPECT_FALSE(model.hasContent());
}

TEST(AddressViewModel, WritesOnlyWithContent)
{
    test::EntryFixture fixture;
    AddressViewModel empty(nullptr);
    EXPECT_EQ(empty.address(nullptr, *fixture.context), nullptr);
    Address *stored = Address::insertNew(*fixture.context);
    stored->setName(u"Kept"_s);
    EXPECT_EQ(empty.address(stored, *fixture.context), stored);
    EXPECT_EQ(stored->name(), u"Kept"_s);

    AddressViewModel number(nullptr);
    number.setBuildingNo(u"7"_s);
    Address *made = number.address(nullptr, *fixture.context);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, stored);
    EXPECT_EQ(made->buildingNo(), u"7"_s);
    EXPECT_EQ(made->countryCode(), std::nullopt);

    AddressViewModel full(nullptr);
    full.setName(u"Muster AG"_s);
    full.setStreet(u"Bahnhofstrasse"_s);
    full.setBuildingNo(u"1"_s);
    full.setPostalCode(u"9490"_s);
    full.setCity(u"Vaduz"_s);
    EXPECT_EQ(full.address(stored, *fixture.context), stored);
    EXPECT_EQ(stored->name(), u"Muster AG"_s);
    EXPECT_EQ(stored->street(), u"Bahnhofstrasse"_s);
    EXPECT_EQ(stored->buildingNo(), u"1"_s);
    EXPECT_EQ(stored->city(), u"Vaduz"_s);
    EXPECT_EQ(stored->countryCode(), u"LI"_s);
    // A given country wins over the postal code.
    full.address(stored, *fixture.context, u"AT"_s);
    EXPECT_EQ(stored->countryCode(), u"AT"_s);
}

// A form without a country field takes the country from the postal code alone: four digits
// are the directory's country for the code, Swiss where it does not list the code; a country's
// code before a hyphen names that country, Liechtenstein's customary "FL-" too; anything else
// names none.
TEST(AddressViewModel, GuessesTheCountryOfAPostalCode)
{
    test::EntryFixture fixture;
    const struct {
        std::optional<QString> code;
        std::optional<QString> country;
    } cases[] = {
        {std::nullopt, std::nullopt}, {u""_s, std::nullopt},      {u"9490"_s, u"LI"_s},
        {u"8000"_s, u"CH"_s},         {u"1200"_s, u"CH"_s},       {u"1234"_s, u"CH"_s},
        {u"1010"_s, u"CH"_s},         {u"80a1"_s, std::nullopt},  {u"de-1234"_s, u"DE"_s},
        {u" at -1"_s, u"AT"_s},       {u"DE-50667"_s, u"DE"_s},   {u"CH-3011"_s, u"CH"_s},
        {u"FL-9490"_s, u"LI"_s},      {u"fl-9494"_s, u"LI"_s},    {u"X-1"_s, std::nullopt},
        {u"D-50667"_s, std::nullopt}, {u"12345"_s, std::nullopt}, {u"ZZ-1"_s, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code.value_or(u"(none)"_s).toStdString());
        EXPECT_EQ(AddressViewModel::postalCodeCountry(c.code), c.country);
    }
}

// A form with a country field fills in an empty one only where the postal directory lists the
// town under its postal code: 1010 is Lausanne's and Vienna's, and a code the directory does
// not know is no Swiss one for that.
TEST(AddressViewModel, FindsTheCountryOfATownListedUnderItsPostalCode)
{
    test::EntryFixture fixture;
    const struct {
        QString code;
        QString town;
        std::optional<QString> country;
    } cases[] = {
        {{}, u"Zürich"_s, std::nullopt},          {u"9490"_s, u"Vaduz"_s, u"LI"_s},
        {u"8000"_s, u"Zürich"_s, u"CH"_s},        {u"8000"_s, u"ZURICH"_s, u"CH"_s},
        {u"8000"_s, u"Wien"_s, std::nullopt},     {u"8000"_s, QString(), std::nullopt},
        {u"1234"_s, u"Zürich"_s, std::nullopt},   {u"1010"_s, u"Wien"_s, std::nullopt},
        {u"DE-50667"_s, u"Köln"_s, std::nullopt}, {u"CH-3011"_s, u"Bern"_s, std::nullopt},
        {u"8000"_s, u"Zuerich"_s, u"CH"_s},       {u"8000"_s, u"Zuerch"_s, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.code + u' ' + c.town).toStdString());
        EXPECT_EQ(AddressViewModel::listedCountryCode(c.code, c.town), c.country);
    }
}

// The country stored with an address, or read from a bill, goes with that address: it is kept
// while the postal code stays (a corrected street or town included), and where a new postal code
// shows the same country or none. A country written before the new code sets it. A four-digit
// code of another country leaves the address without one, to be written before the code; a
// country that said no more than its code follows the new code.
TEST(AddressViewModel, KeepsAGivenCountryUntilANewPostalCodeContradictsIt)
{
    test::EntryFixture fixture;
    using Guess = AddressViewModel::CountryGuess;
    const struct {
        QString code;
        QString town;
        QString given;
        QString newCode;
        QString newTown;
        std::optional<QString> country;
        std::optional<QString> contradicted;
    } cases[] = {
        {u"1010"_s, u"Wien"_s, u"AT"_s, u"1010"_s, u"Wien 1"_s, u"AT"_s, std::nullopt},
        {u"1010"_s, u"Wien"_s, u"AT"_s, u"1020"_s, u"Wien"_s, std::nullopt, u"AT"_s},
        {u"1010"_s, u"Wien"_s, u"AT"_s, u"1200"_s, u"Genf"_s, std::nullopt, u"AT"_s},
        {u"1010"_s, u"Wien"_s, u"AT"_s, u"AT-1020"_s, u"Wien"_s, u"AT"_s, std::nullopt},
        {u"1010"_s, u"Wien"_s, u"AT"_s, u"CH-1200"_s, u"Genf"_s, u"CH"_s, std::nullopt},
        {u"1010"_s, u"Wien"_s, u"AT"_s, u"A-1020"_s, u"Wien"_s, std::nullopt, u"AT"_s},
        {u"50667"_s, u"Köln"_s, u"DE"_s, u"50668"_s, u"Köln"_s, std::nullopt, u"DE"_s},
        {u"9490"_s, u"Vaduz"_s, u"LI"_s, u"9494"_s, u"Schaan"_s, u"LI"_s, std::nullopt},
        {u"9490"_s, u"Vaduz"_s, u"CH"_s, u"9494"_s, u"Schaan"_s, std::nullopt, u"CH"_s},
        {u"8001"_s, u"Zürich"_s, u"CH"_s, u"9490"_s, u"Vaduz"_s, u"LI"_s, std::nullopt},
        // A country written before a code that shows another or none is the user's own; one
        // its code showed anyway follows the new code.
        {u"DE-50667"_s, u"Köln"_s, u"DE"_s, u"50667"_s, u"Köln"_s, std::nullopt, u"DE"_s},
        {u"AT-1020"_s, u"Wien"_s, u"AT"_s, u"1030"_s, u"Wien"_s, std::nullopt, u"AT"_s},
        {u"AT-1020"_s, u"Wien"_s, u"AT"_s, u"AT-1030"_s, u"Wien"_s, u"AT"_s, std::nullopt},
        {u"FL-9490"_s, u"Vaduz"_s, u"LI"_s, u"8001"_s, u"Zürich"_s, u"CH"_s, std::nullopt},
        {u"CH-8001"_s, u"Zürich"_s, u"CH"_s, u"8400"_s, u"Winterthur"_s, u"CH"_s, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(
            (c.given + u' ' + c.code + u" → "_s + c.newCode + u' ' + c.newTown).toStdString());
        Address *stored = Address::insertNew(*fixture.context);
        stored->setName(u"Stadtwerke"_s);
        stored->setPostalCode(c.code);
        stored->setCity(c.town);
        stored->setCountryCode(c.given);
        AddressViewModel model(nullptr);
        model.load(stored);
        EXPECT_EQ(model.guessedCountry(Guess::postalCode), c.given);
        // The town completion offers towns of this country only, none while it is asked for.
        EXPECT_EQ(model.countryForPostalCode(c.newCode), c.country);
        model.setStreet(u"Ring 1"_s);
        model.setPostalCode(c.newCode);
        model.setCity(c.newTown);
        EXPECT_EQ(model.guessedCountry(Guess::postalCode), c.country);
        EXPECT_EQ(model.contradictedCountry(), c.contradicted);
        EXPECT_EQ(model.address(nullptr, *fixture.context)->countryCode(), c.country);
    }

    // Loading an address without a country forgets the one given before.
    Address *stored = Address::insertNew(*fixture.context);
    stored->setPostalCode(u"1010"_s);
    stored->setCity(u"Wien"_s);
    AddressViewModel model(nullptr);
    model.setGivenCountry(u"AT"_s);
    model.load(stored);
    EXPECT_EQ(model.givenCountry(), std::nullopt);
    EXPECT_EQ(model.guessedCountry(Guess::postalCode), u"CH"_s);
    EXPECT_EQ(model.guessedCountry(Guess::listedTown), std::nullopt);
}

// A bill's creditor an earlier build stored without a country takes one only where its postal
// code and town are listed together, or a country is written before the code: as loaded, and
// once its town or code is typed anew, never the one four digits alone name. A street typed anew
// changes nothing.
TEST(AddressViewModel, ABillsCreditorStoredWithoutCountryTakesOnlyItsListedTownsCountry)
{
    test::EntryFixture fixture;
    using Guess = AddressViewModel::CountryGuess;
    const struct {
        QString code;
        QString town;
        std::optional<QString> asStored;
        /// Typed anew in its place; empty to keep it.
        QString newCode;
        QString newTown;
        std::optional<QString> retyped;
    } cases[] = {
        {u"1010"_s, u"Wien"_s, std::nullopt, {}, u"Wien 1"_s, std::nullopt},
        {u"1010"_s, u"Wien"_s, std::nullopt, {}, u"Lausanne"_s, u"CH"_s},
        {u"1010"_s, u"Wien"_s, std::nullopt, u"1020"_s, {}, std::nullopt},
        {u"1010"_s, u"Wien"_s, std::nullopt, u"AT-1010"_s, {}, u"AT"_s},
        {u"1010"_s, u"Wien"_s, std::nullopt, u"CH-1010"_s, u"Lausanne"_s, u"CH"_s},
        {u"6900"_s, u"Bregenz"_s, std::nullopt, {}, u"Bregenz am Bodensee"_s, std::nullopt},
        {u"8000"_s, u"Aarhus"_s, std::nullopt, {}, u"Aarhus C"_s, std::nullopt},
        {u"8000"_s, u"Zürich"_s, u"CH"_s, {}, u"Lausanne"_s, std::nullopt},
        {u"8000"_s, u"Zürich"_s, u"CH"_s, u"8001"_s, {}, u"CH"_s},
        {u"8001"_s, u"Basel"_s, std::nullopt, {}, u"Zürich"_s, u"CH"_s},
        {u"9490"_s, u"Vaduz"_s, u"LI"_s, {}, u"Schaan"_s, std::nullopt},
        {u"9490"_s, u"Vaduz"_s, u"LI"_s, u"9494"_s, u"Schaan"_s, u"LI"_s},
        {u"DE-50667"_s, u"Köln"_s, u"DE"_s, {}, u"Köln-Deutz"_s, u"DE"_s},
        {u"50667"_s, u"Köln"_s, std::nullopt, u"50668"_s, {}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(
            (c.code + u' ' + c.town + u" → "_s + c.newCode + u' ' + c.newTown).toStdString());
        EXPECT_EQ(AddressViewModel::billCountry(c.code, c.town), c.asStored);
        Address *stored = Address::insertNew(*fixture.context);
        stored->setName(u"Stadtwerke"_s);
        stored->setPostalCode(c.code);
        stored->setCity(c.town);
        AddressViewModel model(nullptr);
        model.load(stored);
        EXPECT_EQ(model.guessedCountry(Guess::storedBill), c.asStored);
        model.setStreet(u"Ring 1"_s);
        model.setName(u"Stadtwerke AG"_s);
        EXPECT_EQ(model.guessedCountry(Guess::storedBill), c.asStored) << "street corrected";
        if (!c.newCode.isEmpty())
            model.setPostalCode(c.newCode);
        if (!c.newTown.isEmpty())
            model.setCity(c.newTown);
        EXPECT_EQ(model.guessedCountry(Guess::storedBill), c.retyped) << "typed anew";
        EXPECT_EQ(model.address(nullptr, *fixture.context, std::nullopt, Guess::storedBill)
                      ->countryCode(),
                  c.retyped);
    }
    // Typed by hand into an empty form, an address goes by its postal code as on every form
    // without a country field.
    AddressViewModel typed(nullptr);
    typed.setPostalCode(u"1010"_s);
    typed.setCity(u"Wien"_s);
    EXPECT_EQ(typed.guessedCountry(Guess::storedBill), u"CH"_s);
    // Read from a bill, an address goes with the bill's country whatever it was loaded from.
    Address *stored = Address::insertNew(*fixture.context);
    stored->setPostalCode(u"1010"_s);
    stored->setCity(u"Wien"_s);
    AddressViewModel model(nullptr);
    model.load(stored);
    model.setGivenCountry(u"AT"_s);
    EXPECT_EQ(model.guessedCountry(Guess::storedBill), u"AT"_s);
}

// The example of a mark takes away the given country's own code or car sign before the digits,
// however written, Switzerland's or Liechtenstein's before one of their listed codes, and a
// prefix before a hyphen that names no country; letters that may begin a postal code of the
// country itself, or name another country without a hyphen, stay.
TEST(AddressViewModel, TakesAwayOnlyAPrefixThatIsNoPartOfThePostalCode)
{
    test::EntryFixture fixture;
    const struct {
        QString code;
        QString country;
        QString digits;
    } cases[] = {
        {u"A-6850"_s, u"AT"_s, u"6850"_s},
        {u"A 6850"_s, u"AT"_s, u"6850"_s},
        {u"A6850"_s, u"AT"_s, u"6850"_s},
        {u"a 6850"_s, u"AT"_s, u"6850"_s},
        {u"AT 1020"_s, u"AT"_s, u"1020"_s},
        {u"at1020"_s, u"AT"_s, u"1020"_s},
        {u" AT  1020 "_s, u"at"_s, u"1020"_s},
        {u"D 78467"_s, u"DE"_s, u"78467"_s},
        {u"D-78467"_s, u"DE"_s, u"78467"_s},
        {u"FL 9490"_s, u"LI"_s, u"9490"_s},
        {u"FL9490"_s, u"LI"_s, u"9490"_s},
        {u"LI 9490"_s, u"LI"_s, u"9490"_s},
        {u"S 123 45"_s, u"SE"_s, u"123 45"_s},
        {u"NL 1234 AB"_s, u"NL"_s, u"1234 AB"_s},
        {u"CH 8001"_s, u"CH"_s, u"8001"_s},
        {u"1234 AB"_s, u"NL"_s, u"1234 AB"_s},
        // Switzerland's and Liechtenstein's letters before a code the directory lists for them.
        {u"FL 9490"_s, u"AT"_s, u"9490"_s},
        {u"ch8001"_s, u"DE"_s, u"8001"_s},
        // Another country's letters without a hyphen, or a postal code's own, stay.
        {u"A 6850"_s, u"DE"_s, u"A 6850"_s},
        {u"FL 8001"_s, u"AT"_s, u"FL 8001"_s},
        {u"FL 33101"_s, u"US"_s, u"FL 33101"_s},
        {u"CH1 2AB"_s, u"GB"_s, u"CH1 2AB"_s},
        {u"SW1A 1AA"_s, u"GB"_s, u"SW1A 1AA"_s},
        {u"M1 1AE"_s, u"GB"_s, u"M1 1AE"_s},
        {u"B1 1AA"_s, u"GB"_s, u"B1 1AA"_s},
        {u"K1A 0B6"_s, u"CA"_s, u"K1A 0B6"_s},
        {u"H2X 1Y4"_s, u"CA"_s, u"H2X 1Y4"_s},
        {u"D02 X285"_s, u"IE"_s, u"D02 X285"_s},
        {u"VLT 1117"_s, u"MT"_s, u"VLT 1117"_s},
        {u"JE2 3AB"_s, u"JE"_s, u"JE2 3AB"_s},
        {u"IM1 1AA"_s, u"IM"_s, u"IM1 1AA"_s},
        {u"AD500"_s, u"AD"_s, u"AD500"_s},
        {u"KY1-1100"_s, u"KY"_s, u"KY1-1100"_s},
        {u"NY 10001"_s, u"US"_s, u"NY 10001"_s},
        {u"0151"_s, u"NO"_s, u"0151"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.code + u' ' + c.country).toStdString());
        EXPECT_EQ(AddressViewModel::withoutForeignPrefix(c.code, c.country), c.digits);
    }
}

} // namespace
} // namespace tarnwick
