#include <rules/clearingsystem.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

// Numbers as invoices print them are read in their system's form; what cannot be made right is
// refused, never written as typed.
TEST(ClearingSystem, ReadsNumbersAsPeopleTypeThemAndRefusesOthers)
{
    const struct {
        const char *country;
        QString typed;
        std::optional<QString> written;
    } cases[] = {
        {"US", u"026009593"_s, u"026009593"_s},
        {"us", u"026-009-593"_s, u"026009593"_s},
        {"US", u"026009594"_s, std::nullopt}, // check digit
        {"US", u"26009593"_s, std::nullopt},
        {"GB", u"60-16-13"_s, u"601613"_s},
        {"GB", u"60 16 13"_s, u"601613"_s},
        {"GB", u"60\u201316\u201313"_s, u"601613"_s}, // en dashes
        {"GB", u"6016133"_s, std::nullopt},
        {"AU", u"062-000"_s, u"062000"_s},
        {"DE", u"370 400 44"_s, u"37040044"_s},
        {"AT", u"12000"_s, u"12000"_s},
        {"JP", u"0005-001"_s, u"0005001"_s},
        {"JP", u"0005"_s, std::nullopt},
        {"IN", u"sbin0001234"_s, u"SBIN0001234"_s},
        {"IN", u"SBIN1001234"_s, std::nullopt}, // the fifth is a zero
        {"IN", u"SBI00001234"_s, std::nullopt},
        {"CN", u"102100099996"_s, u"102100099996"_s},
        {"CN", u"10210009999"_s, std::nullopt},
        {"HK", u"004"_s, u"004"_s},
        {"HK", u"4"_s, std::nullopt},
        {"PL", u"1090 1014"_s, u"10901014"_s},
        {"PL", u"10901015"_s, std::nullopt},    // check digit
        {"CA", u"12345-678"_s, u"067812345"_s}, // as cheques print it
        {"CA", u"067812345"_s, u"067812345"_s},
        {"CA", u"167812345"_s, std::nullopt},
        {"SE", u"8327"_s, u"8327"_s},
        {"SE", u"8327-9"_s, u"83279"_s},
        {"SE", u"832"_s, std::nullopt},
        {"ES", u"0049 1500"_s, u"00491500"_s},
        {"RU", u"044525225"_s, u"044525225"_s},
        {"ZA", u"25 00 09"_s, u"250009"_s},
        {"ZA", u"25O009"_s, std::nullopt}, // a letter O
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.country) + ' ' + c.typed.toStdString());
        const auto system = ClearingSystem::of(QString::fromLatin1(c.country));
        ASSERT_TRUE(system);
        EXPECT_EQ(system->normalized(c.typed), c.written);
    }
    EXPECT_FALSE(ClearingSystem::of(u"BR"_s));
}

// Every system the forms know has a form, which the refusal names.
TEST(ClearingSystem, EverySystemHasItsForm)
{
    EXPECT_EQ(ClearingSystem::all().size(), 22);
    for (const ClearingSystem &system : ClearingSystem::all()) {
        SCOPED_TRACE(system.code.toStdString());
        EXPECT_GT(system.shortest, 0);
        EXPECT_FALSE(system.form().isEmpty());
        EXPECT_EQ(ClearingSystem::of(system.country), system);
    }
    EXPECT_EQ(ClearingSystem::of(u"US"_s)->form(),
              u"9 Ziffern, die letzte davon eine Prüfziffer"_s);
    EXPECT_EQ(ClearingSystem::of(u"SE"_s)->form(), u"4 oder 5 Ziffern"_s);
}

} // namespace
} // namespace tarnwick
