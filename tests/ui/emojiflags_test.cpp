#include <ui/emojiflags.h>

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

class EmojiFlagsTest : public ::testing::Test {
protected:
    void SetUp() override { QDir(EmojiFlags::cacheFolder()).removeRecursively(); }
    void TearDown() override { QDir(EmojiFlags::cacheFolder()).removeRecursively(); }
};

TEST_F(EmojiFlagsTest, TheFlagIsThePairOfRegionalIndicators)
{
    EXPECT_EQ(EmojiFlags::flagEmoji(u"ch"_s).toUcs4(), (QList<uint>{0x1F1E8, 0x1F1ED}));
    EXPECT_EQ(EmojiFlags::flagEmoji(u"CH"_s), EmojiFlags::flagEmoji(u"ch"_s));
    EXPECT_TRUE(EmojiFlags::flagEmoji(QString()).isEmpty());
}

TEST_F(EmojiFlagsTest, DrawsASixteenPointFlagAndKeepsItUnderTheCodeAsPassed)
{
    const std::optional<QImage> flag = EmojiFlags::image(u"ch"_s);
    ASSERT_TRUE(flag);
    EXPECT_EQ(flag->deviceIndependentSize().toSize(), QSize(EmojiFlags::side, EmojiFlags::side));
    // Something is drawn: not every pixel is transparent.
    bool drawn = false;
    for (int y = 0; y < flag->height() && !drawn; ++y)
        for (int x = 0; x < flag->width() && !drawn; ++x)
            drawn = qAlpha(flag->pixel(x, y)) > 0;
    EXPECT_TRUE(drawn);
    EXPECT_FALSE(EmojiFlags::icon(u"DE"_s).isNull());

    const QString cached = EmojiFlags::cacheFolder() + u"/ch.png"_s;
    // Only flags a font drew are kept: a stand-in badge would hide a font installed later.
    EXPECT_EQ(QFileInfo::exists(cached), EmojiFlags::hasEmojiFont());
    if (EmojiFlags::hasEmojiFont()) {
        // The second call reads the kept file: a marked file comes back as it is.
        QImage marked(EmojiFlags::side, EmojiFlags::side, QImage::Format_ARGB32);
        marked.fill(Qt::red);
        ASSERT_TRUE(marked.save(cached, "PNG"));
        EXPECT_EQ(EmojiFlags::image(u"ch"_s)->pixel(3, 3), QColor(Qt::red).rgb());
    }
}

TEST_F(EmojiFlagsTest, CodesThatAreNotTwoLettersGiveNoFlagAndWriteNothing)
{
    for (const QString &code : {QString(), u"c"_s, u"che"_s, u"../"_s, u"c/"_s, u"1a"_s}) {
        SCOPED_TRACE(code.toStdString());
        EXPECT_FALSE(EmojiFlags::image(code));
        EXPECT_TRUE(EmojiFlags::icon(code).isNull());
    }
    EXPECT_TRUE(QDir(EmojiFlags::cacheFolder()).isEmpty());
}

} // namespace
} // namespace tarnwick
