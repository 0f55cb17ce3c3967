#include <mainwindow/draggingpaymentsinfo.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

TEST(DraggingPaymentsInfo, WritesTheFlagAndTheAscendingRows)
{
    EXPECT_EQ(DraggingPaymentsInfo::fromRows(true, {7}).pasteboardString(), u"1 7"_s);
    EXPECT_EQ(DraggingPaymentsInfo::fromRows(false, {10, 2}).pasteboardString(), u"0 2,10"_s);
    EXPECT_EQ(DraggingPaymentsInfo::fromRows(true, {}).pasteboardString(), u"1"_s);
}

TEST(DraggingPaymentsInfo, ReadsTrimmedTextAndSkipsWhatIsNoRow)
{
    const struct {
        QString text;
        bool isAllNew;
        QList<int> rows;
    } cases[] = {
        {u"1"_s, true, {}},
        {u"1 "_s, true, {}},
        {u"1 x,3"_s, true, {3}},
        {u" 1 2,5 "_s, true, {2, 5}},
        {u"0 4,-1,+2, 6,,9"_s, false, {4, 9}},
        {u""_s, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const DraggingPaymentsInfo info = DraggingPaymentsInfo::fromString(c.text);
        EXPECT_EQ(info.isAllPaymentsNew(), c.isAllNew);
        EXPECT_EQ(info.rowIndexes(), c.rows);
        EXPECT_EQ(info.pasteboardString(), c.text.trimmed());
    }
}

} // namespace
} // namespace tarnwick
