#include <ui/hint.h>
#include <resources/imageasset.h>
#include <ui/colorasset.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

TEST(ImageAsset, LoadsEveryImageOfTheProgram)
{
    for (const char *name : {"NewPaymentsGroup", "ArchiveGroup", "Trash", "SmartFolder", "Tag",
                             "NewPayment", "ArchivedPayment", "Invalid", "list_ok", "ok", "error",
                             "SEPAValid", "SEPAInvalid", "logo"}) {
        SCOPED_TRACE(name);
        const ImageAsset asset{QString::fromLatin1(name)};
        const QPixmap first = asset.image();
        EXPECT_FALSE(first.isNull());
        EXPECT_EQ(asset.image().cacheKey(), first.cacheKey());
    }
}

TEST(ColorAsset, EachColourIsOneSharedObjectLookedUpOnce)
{
    const struct {
        ColorAsset &asset;
        const char *name;
    } cases[] = {
        {ColorAsset::errorColor(), "ErrorColor"},
        {ColorAsset::warningColor(), "WarningColor"},
        {ColorAsset::waitingBackgroundColor(), "WaitingBackgroundColor"},
        {ColorAsset::welcomeChooseTitle(), "WelcomeChooseTitle"},
        {ColorAsset::welcomeChooseTitleSelected(), "WelcomeChooseTitleSelected"},
        {ColorAsset::welcomeChooseSubtitle(), "WelcomeChooseSubtitle"},
        {ColorAsset::welcomeChooseSubtitleSelected(), "WelcomeChooseSubtitleSelected"},
        {ColorAsset::welcomeHeaderTitle(), "WelcomeHeaderTitle"},
        {ColorAsset::welcomeHeaderVersion(), "WelcomeHeaderVersion"},
        {ColorAsset::welcomeListBackground(), "WelcomeListBackground"},
        {ColorAsset::windowBackground(), "WindowBackground"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.asset.name(), QLatin1StringView(c.name));
        EXPECT_TRUE(c.asset.color().isValid());
        EXPECT_EQ(&c.asset.color(), &c.asset.color());
    }
    EXPECT_EQ(&ColorAsset::errorColor(), &ColorAsset::errorColor());
    EXPECT_EQ(ColorAsset::errorColor().color(), QColor(0xFF, 0xC3, 0xC0));
    EXPECT_EQ(ColorAsset::warningColor().color(), QColor(0xFF, 0xCC, 0x99));
    EXPECT_EQ(&Hint::color(Hint::State::error), &ColorAsset::errorColor().color());
    EXPECT_EQ(&Hint::color(Hint::State::warning), &ColorAsset::warningColor().color());
}

TEST(AssetDeathTest, AMissingAssetStopsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(ImageAsset{u"Nope"_s}.image(), "Unable to load image named Nope\\.");
    EXPECT_DEATH(ColorAsset(u"NoSuchColor"_s).color(), "");
}

} // namespace
} // namespace tarnwick
