/*
 * Checks a key-value store that keeps typed values in one file. Tests write through one
 * UserDefaults, call synchronize() or turn the event loop, and then open another object on the
 * same path, so that what they read comes from disk. Others spoil the file by hand and look for
 * its bytes in a neighbouring file. Each test has its own temporary folder, so no file carries
 * over to the next.
 */
#include <platform/userdefaults.h>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace Qt::StringLiterals;
using tarnwick::platform::UserDefaults;

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    QString fileName() const { return m_folder.filePath(u"defaults"_s); }

    // Returns an empty array when the file cannot be opened, so a missing file and an empty one
    // look alike to the caller.
    static QByteArray contents(const QString &fileName)
    {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The fatal assertion needs a function returning void, and it leaves only this helper: the
    // calling test goes on after a failure. The file is closed, and so flushed, when the local
    // object is destroyed.
    static void write(const QString &fileName, const QByteArray &bytes)
    {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Made anew for each test and deleted with its contents afterwards.
    QTemporaryDir m_folder;
};

} // namespace

TEST_F(UserDefaultsTest, ValuesKeepTheirKindInTheFile)
{
    // Half past midnight in local time, so in a zone east of UTC by an hour or more the UTC date
    // is the day before, and mixing up the two would show.
    const QDateTime moment(QDate(2025, 3, 5), QTime(0, 30));
    {
        UserDefaults defaults(fileName());
        defaults.setValue(u"bool"_s, true);
        defaults.setValue(u"int32"_s, qint32(-7));
        defaults.setValue(u"int64"_s, qint64(1) << 40);
        defaults.setValue(u"double"_s, 43200.5);
        defaults.setValue(u"text"_s, u"Grüezi"_s);
        defaults.setValue(u"empty text"_s, QString());
        defaults.setValue(u"date"_s, moment);
        defaults.setValue(u"url"_s, QUrl(u"file:///home/user/Export"_s));
        // The length is given because the data starts with a zero byte, where a plain C string
        // would end.
        defaults.setValue(u"bytes"_s, QByteArray("\0\xff", 2));
        defaults.setValue(u"list"_s, QStringList{u"a"_s, u"b"_s});
        ASSERT_TRUE(defaults.synchronize().has_value());
    }
    // A second object on the same path, made after the first is gone, has only the file to read
    // from.
    const UserDefaults defaults(fileName());
    EXPECT_EQ(defaults.value<bool>(u"bool"_s), true);
    EXPECT_EQ(defaults.value<qint32>(u"int32"_s), -7);
    EXPECT_EQ(defaults.value<qint64>(u"int64"_s), qint64(1) << 40);
    EXPECT_EQ(defaults.value<double>(u"double"_s), 43200.5);
    EXPECT_EQ(defaults.value<QString>(u"text"_s), u"Grüezi"_s);
    EXPECT_EQ(defaults.value<QString>(u"empty text"_s), QString());
    EXPECT_EQ(defaults.value<QDateTime>(u"date"_s), moment);
    EXPECT_EQ(defaults.value<QUrl>(u"url"_s), QUrl(u"file:///home/user/Export"_s));
    EXPECT_EQ(defaults.value<QByteArray>(u"bytes"_s), QByteArray("\0\xff", 2));
    EXPECT_EQ(defaults.value<QStringList>(u"list"_s), (QStringList{u"a"_s, u"b"_s}));
}

TEST_F(UserDefaultsTest, ReadingAnotherKindAnswersNone)
{
    UserDefaults defaults(fileName());
    defaults.setValue(u"int32"_s, qint32(1));
    defaults.setValue(u"int64"_s, qint64(1));
    defaults.setValue(u"bool"_s, true);
    defaults.setValue(u"double"_s, 1.0);
    defaults.setValue(u"text"_s, u"1"_s);

    // A 32-bit integer is also a 64-bit one; nothing else converts.
    EXPECT_EQ(defaults.value<qint64>(u"int32"_s), 1);
    // The value 1 would fit in 32 bits; the stored kind decides, not the size of the number.
    EXPECT_EQ(defaults.value<qint32>(u"int64"_s), std::nullopt);
    EXPECT_EQ(defaults.value<bool>(u"int32"_s), std::nullopt);
    EXPECT_EQ(defaults.value<double>(u"int32"_s), std::nullopt);
    EXPECT_EQ(defaults.value<qint32>(u"bool"_s), std::nullopt);
    EXPECT_EQ(defaults.value<qint64>(u"double"_s), std::nullopt);
    EXPECT_EQ(defaults.value<qint32>(u"text"_s), std::nullopt);
    EXPECT_EQ(defaults.value<QString>(u"int32"_s), std::nullopt);
    EXPECT_EQ(defaults.value<QUrl>(u"text"_s), std::nullopt);
    EXPECT_EQ(defaults.value<bool>(u"absent"_s), std::nullopt);
}

TEST_F(UserDefaultsTest, KeysAreKeptVerbatim)
{
    // These keys hold separators, escapes, outer spaces, comment and section marks, and one is
    // empty. Storing each key with itself plus "!" as its value shows if two of them end up in the
    // same entry.
    const QString keys[] = {
        u"a/b"_s,  u"/a"_s, u"a//b/"_s, u"a\\b"_s, u"a.b"_s, u"QZ_scanner.bundle_path"_s,
        u"%41"_s,  u"%"_s,  u""_s,      u" x "_s,  u"ü"_s,   u"a=b"_s,
        u"#;[x]"_s};
    {
        UserDefaults defaults(fileName());
        for (const auto &key : keys)
            defaults.setValue(key, key + u"!"_s);
        ASSERT_TRUE(defaults.synchronize().has_value());
    }
    const UserDefaults defaults(fileName());
    for (const auto &key : keys) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(defaults.value<QString>(key), key + u"!"_s);
    }
    // These would appear if keys were altered on the way: "a" or "b" by splitting at a slash, "A"
    // by decoding "%41", "x" by trimming.
    for (const auto &absent : {u"a"_s, u"b"_s, u"A"_s, u"x"_s, u"a/"_s})
        EXPECT_FALSE(defaults.contains(absent));
}

TEST_F(UserDefaultsTest, ContainsRemoveAndChanged)
{
    UserDefaults defaults(fileName());
    QSignalSpy changed(&defaults, &UserDefaults::changed);

    defaults.setValue(u"preferences.general.dialog_shown"_s, true);
    EXPECT_TRUE(defaults.contains(u"preferences.general.dialog_shown"_s));
    defaults.remove(u"preferences.general.dialog_shown"_s);
    EXPECT_FALSE(defaults.contains(u"preferences.general.dialog_shown"_s));
    // The key is already gone, so this call changes nothing and must not signal; hence two signals
    // for three calls.
    defaults.remove(u"preferences.general.dialog_shown"_s);

    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(0).at(0).toString(), u"preferences.general.dialog_shown"_s);
    EXPECT_EQ(changed.at(1).at(0).toString(), u"preferences.general.dialog_shown"_s);

    ASSERT_TRUE(defaults.synchronize().has_value());
    EXPECT_FALSE(UserDefaults(fileName()).contains(u"preferences.general.dialog_shown"_s));
}

TEST_F(UserDefaultsTest, UnreadableFileIsKeptAside)
{
    const QByteArray garbage("these are not the defaults\n");
    write(fileName(), garbage);
    {
        // Opening a file that cannot be read gives an empty store instead of an error, and saving
        // later still works.
        UserDefaults defaults(fileName());
        EXPECT_FALSE(defaults.contains(u"these"_s));
        defaults.setValue(u"phonlinkEnabled"_s, false);
        ASSERT_TRUE(defaults.synchronize().has_value());
    }
    EXPECT_EQ(contents(fileName() + u".unreadable"_s), garbage);
    EXPECT_EQ(UserDefaults(fileName()).value<bool>(u"phonlinkEnabled"_s), false);

    // A second bad file does not replace the first one set aside.
    write(fileName(), "\x54\x57\x55\x44 cut short");
    // Merely opening the store sets the bad file aside, since this temporary changes nothing. The
    // first name is taken, so the copy gets the suffix "-2".
    EXPECT_FALSE(UserDefaults(fileName()).contains(u"phonlinkEnabled"_s));
    EXPECT_EQ(contents(fileName() + u".unreadable"_s), garbage);
    EXPECT_EQ(contents(fileName() + u".unreadable-2"_s), QByteArray("\x54\x57\x55\x44 cut short"));
}

TEST_F(UserDefaultsTest, FileSpoiltWhileOpenIsKeptAside)
{
    UserDefaults defaults(fileName());
    defaults.setValue(u"first"_s, 1);
    ASSERT_TRUE(defaults.synchronize().has_value());

    const QByteArray garbage("written by something else, and longer than before");
    write(fileName(), garbage);
    // The store was opened while the file was good, so the damage can only be noticed when saving.
    // The foreign bytes must be kept before the new contents replace them.
    defaults.setValue(u"second"_s, 2);
    ASSERT_TRUE(defaults.synchronize().has_value());

    EXPECT_EQ(contents(fileName() + u".unreadable"_s), garbage);
    EXPECT_EQ(UserDefaults(fileName()).value<qint32>(u"second"_s), 2);
}

TEST_F(UserDefaultsTest, ChangesReachTheFileFromTheMainEventLoop)
{
    // Made and changed on a worker thread that runs no event loop, as the process-wide
    // defaults may be on their first use.
    std::unique_ptr<UserDefaults> defaults;
    // join() makes the pointer and the stored value visible to the main thread before they are
    // read here. The worker ends without having written the file.
    std::thread([&] {
        defaults = std::make_unique<UserDefaults>(fileName());
        defaults->setValue(u"QZ_notificationDaysInAdvance"_s, 3);
    }).join();
    EXPECT_FALSE(QFile::exists(fileName()));

    // Runs the save that was left to the main event loop; neither synchronize() nor the destructor
    // has been called by then.
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFile::exists(fileName()));
    // Stored as a 32-bit integer, which may also be read as a 64-bit one.
    EXPECT_EQ(UserDefaults(fileName()).value<qint64>(u"QZ_notificationDaysInAdvance"_s), 3);
}
