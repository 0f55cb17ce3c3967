/*
 * Checks how property list data becomes QVariant values, and which error is returned when data or
 * a path is refused. Helpers build XML and binary lists in memory to a chosen depth, so that the
 * depth bound can be tried both at its limit and past it. The file cases reach their targets
 * through symbolic links in a temporary folder.
 */
#include <platform/propertylist.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {
namespace {

QByteArray xml(const QByteArray &value)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD "
           "PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">" +
           value + "</plist>\n";
}

// Depth counts the arrays alone, not the plist element around them: nested(2) is two arrays, the
// inner one empty.
QByteArray nested(int depth)
{
    return xml(QByteArray("<array>").repeated(depth) + QByteArray("</array>").repeated(depth));
}

/// A binary list of `depth` arrays, each holding the next, the last empty.
QByteArray nestedBinary(int depth)
{
    QByteArray objects;
    QList<int> offsets;
    for (int i = 0; i < depth; ++i) {
        // Offsets count from the start of the data, so the eight bytes of "bplist00", put in front
        // later, are included. A non-empty array takes three bytes: the first lies at 8, the
        // second at 11.
        offsets.append(8 + int(objects.size()));
        if (i + 1 < depth) {
            // The low four bits of the marker hold the element count, here one; the two bytes
            // after it are the index of the next array, high byte first. The first array is thus
            // A1 00 01, and A0, an empty array, ends the chain.
            objects.append(char(0xA1));
            objects.append(char((i + 1) >> 8));
            objects.append(char((i + 1) & 0xff));
        } else {
            objects.append(char(0xA0));
        }
    }
    QByteArray data = "bplist00" + objects;
    const int table = int(data.size());
    // Two bytes per offset, high byte first, which limits the data to offsets below 65536. For a
    // depth of 60 the last array lies at 185 and this table starts at 186.
    for (const int offset : offsets) {
        data.append(char(offset >> 8));
        data.append(char(offset & 0xff));
    }
    // The object count, the top object's index and the table's offset are eight-byte fields ending
    // at bytes 15, 23 and 31. Only their low bytes are filled in; the top index stays 0, the
    // outermost array.
    QByteArray trailer(32, '\0');
    trailer[6] = 2; // offset size
    trailer[7] = 2; // reference size
    trailer[14] = char(depth >> 8);
    trailer[15] = char(depth & 0xff);
    trailer[30] = char(table >> 8);
    trailer[31] = char(table & 0xff);
    return data + trailer;
}

TEST(PropertyList, ReadsEveryKindOfValue)
{
    const auto read = PropertyList::parse(xml(
        "<dict><key>name</key><string>Acme &amp; Co</string><key>count</key><integer>3</integer>"
        "<key>ratio</key><real>1.5</real><key>on</key><true/><key>data</key><data>AQI=</data>"
        "<key>when</key><date>2001-01-01T00:00:10Z</date>"
        "<key>list</key><array><string>a</string><dict/></array></dict>"));
    ASSERT_TRUE(read.has_value());
    const QVariantMap map = read->toMap();
    EXPECT_EQ(map.value(u"name"_s), u"Acme & Co"_s);
    EXPECT_EQ(map.value(u"count"_s), QVariant(qint64(3)));
    EXPECT_EQ(map.value(u"ratio"_s), QVariant(1.5));
    EXPECT_EQ(map.value(u"on"_s), QVariant(true));
    EXPECT_EQ(map.value(u"data"_s), QVariant(QByteArray("\x01\x02")));
    // QDateTime compares instants, so the result may be held in any time zone.
    EXPECT_EQ(map.value(u"when"_s).toDateTime(),
              QDateTime(QDate(2001, 1, 1), QTime(0, 0, 10), Qt::UTC));
    EXPECT_EQ(map.value(u"list"_s).toList().size(), 2);
}

// Nothing of a list past the bounds is built: the library's reader, its tree and the values
// made of it all recurse, and the input must not decide how deep.
TEST(PropertyList, RefusesWhatIsTooDeepOrTooLargeBeforeBuildingIt)
{
    // In the quoted case, a scan that ended a tag at the first '>' would take each array for a
    // self-closing one and see no depth. The string of maximumBytes passes the size bound through
    // the markup around it.
    const struct {
        const char *name;
        QByteArray data;
        PropertyList::Error error;
    } cases[] = {
        {"fifty thousand arrays deep", nested(50'000), PropertyList::Error::tooDeep},
        {"one past the depth", nested(PropertyList::maximumDepth + 1),
         PropertyList::Error::tooDeep},
        {"hidden behind a quoted '>'",
         xml(QByteArray("<array a=\"/>\">").repeated(100) + QByteArray("</array>").repeated(100)),
         PropertyList::Error::tooDeep},
        {"binary, deep", nestedBinary(60), PropertyList::Error::tooDeep},
        {"too many elements", xml("<array>" + QByteArray("<true/>").repeated(100'001) + "</array>"),
         PropertyList::Error::tooLarge},
        {"past the size",
         xml("<string>" + QByteArray(PropertyList::maximumBytes, 'x') + "</string>"),
         PropertyList::Error::tooLarge},
        {"no list", "plain text <", PropertyList::Error::malformed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = PropertyList::parse(c.data);
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error(), c.error);
    }
    // The bound itself is still allowed, in both formats; without this, a parser that refused
    // everything would pass.
    EXPECT_TRUE(PropertyList::parse(nested(PropertyList::maximumDepth)).has_value());
    EXPECT_TRUE(PropertyList::parse(nestedBinary(PropertyList::maximumDepth)).has_value());
}

TEST(PropertyList, ReadsOnlyARegularFileAndNoFurtherThanItsBound)
{
    QTemporaryDir folder;
    const QString fifo = folder.filePath(u"pipe"_s);
    // Opening a pipe for reading normally waits for a writer. None comes here, so a reader that
    // simply opened it would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString regular = folder.filePath(u"Info.plist"_s);
    QFile file(regular);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(xml("<string>ok</string>"));
    file.close();
    const struct {
        const char *name;
        QString target;
        PropertyList::Error error;
    } cases[] = {
        {"a device without end", u"/dev/zero"_s, PropertyList::Error::notAFile},
        {"a pipe nobody writes to", fifo, PropertyList::Error::notAFile},
        {"a folder", folder.path(), PropertyList::Error::notAFile},
        {"nothing", folder.filePath(u"missing"_s), PropertyList::Error::unreadable},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The verdict has to be about what the link leads to. For the last case the link dangles,
        // which counts as unreadable and not as the wrong kind of file.
        const QString link = folder.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(QFile::link(c.target, link));
        const auto read = PropertyList::readFile(link);
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error(), c.error);
    }
    const QString linked = folder.filePath(u"linked"_s);
    ASSERT_TRUE(QFile::link(regular, linked));
    // An error turns into an empty QVariant here and shows up as a failed comparison.
    EXPECT_EQ(PropertyList::readFile(linked).value_or(QVariant()), u"ok"_s);
    // The XML header alone is longer than ten bytes; a file past the bound is refused, not cut
    // short.
    EXPECT_EQ(readRegularFile(regular, 10).error(), PropertyList::Error::tooLarge);
}

} // namespace
} // namespace tarnwick::platform
