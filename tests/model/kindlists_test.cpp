/*
 * Pins the order of the selectable payment types and the numbers that stored values and imported
 * texts are turned into.
 */
#include <model/kindlists.h>

#include <QList>
#include <QString>

#include <array>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

TEST(KindLists, SelectablePaymentTypes)
{
    // The QR bill leads the popups; the slips the banks no longer take come last.
    EXPECT_EQ(
        selectablePaymentViewTypes,
        (std::array{PaymentViewType::qr, PaymentViewType::national, PaymentViewType::international,
                    PaymentViewType::orange, PaymentViewType::red}));
    EXPECT_EQ(selectableTypeIndex(PaymentViewType::qr), 0);
    // A type missing from the list has no index, not a fallback one.
    EXPECT_EQ(selectableTypeIndex(PaymentViewType::internationalCash), std::nullopt);
    EXPECT_EQ(paymentViewTypeTitleKey(PaymentViewType::qr), u"payment_details.metadata.types.qr"_s);
    EXPECT_EQ(selectableTypeForStoredValue(5), PaymentViewType::qr);
    EXPECT_EQ(selectableTypeForStoredValue(0), PaymentViewType::orange);
    // Numbers without a selectable type, such as 4 and 9, and a missing value all fall back to the
    // QR bill.
    EXPECT_EQ(selectableTypeForStoredValue(4), PaymentViewType::qr);
    EXPECT_EQ(selectableTypeForStoredValue(std::nullopt), PaymentViewType::qr);
    EXPECT_EQ(selectableTypeForStoredValue(9), PaymentViewType::qr);
}

TEST(KindLists, ChargeBearersFromImportedTexts)
{
    // Blanks around the text and its case are ignored, but the word has to match in full: sha
    // gives 0.
    const QList<std::pair<QString, qint32>> csv = {
        {u" shar "_s, 3},  {u"\tDEBT"_s, 1}, {u"cred"_s, 2}, {u"SLEV\t"_s, 4},
        {u"CHG/OUR"_s, 0}, {u""_s, 0},       {u"sha"_s, 0},
    };
    for (const auto &[text, raw] : csv)
        EXPECT_EQ(rawChargeBearerFromCSV(text), raw) << text.toStdString();

    // Here the start of the text decides, so words after CHG/OUR do no harm. Unknown or empty text
    // gives 4; only an absent one gives 0.
    const QList<std::pair<std::optional<QString>, qint32>> zrb = {
        {u"chg/sha"_s, 3}, {u"CHG/OUR and more"_s, 1}, {u"CHG/BEN"_s, 2}, {u"anything"_s, 4},
        {u""_s, 4},        {std::nullopt, 0},
    };
    for (const auto &[text, raw] : zrb)
        EXPECT_EQ(rawChargeBearerFromZRB(text), raw) << text.value_or(u"<none>"_s).toStdString();
}

} // namespace
} // namespace tarnwick
