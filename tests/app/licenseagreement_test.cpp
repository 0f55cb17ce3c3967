/*
 * Checks how the address of the licence agreement is put together from a stored setting and a
 * locale, and that the application delegate hands that address to the browser service. Each test
 * has a settings file in a temporary folder of its own, so an address stored by one test does not
 * reach the next.
 */
#include <app/appdelegate.h>
#include <app/licenseagreement.h>
#include <platform/userdefaults.h>

#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

class License : public ::testing::Test {
protected:
    // Must stay declared before the defaults: members are initialised in this order, and the path
    // of the defaults is taken from the folder.
    QTemporaryDir folder;
    platform::UserDefaults defaults{folder.filePath(u"defaults.json"_s)};
};

TEST_F(License, TheQueryEndsWithTheStoreKeyAndTheLanguage)
{
    // The C locale names no language of a user and is expected to end in English.
    const struct {
        QLocale locale;
        const char *ending;
    } cases[] = {
        {QLocale(u"de_CH"_s), "___store=de"}, {QLocale(u"fr_CH"_s), "___store=fr"},
        {QLocale(u"it_CH"_s), "___store=it"}, {QLocale(u"en_GB"_s), "___store=en"},
        {QLocale::c(), "___store=en"},
    };
    for (const auto &example : cases) {
        SCOPED_TRACE(example.locale.name().toStdString());
        const QUrl address = LicenseAgreement::address(defaults, example.locale);
        EXPECT_EQ(address.scheme(), u"https"_s);
        EXPECT_EQ(address.adjusted(QUrl::RemoveQuery), LicenseAgreement::defaultAddress());
        EXPECT_TRUE(address.query().endsWith(QString::fromLatin1(example.ending)));
    }
}

TEST_F(License, TheAddressComesFromTheSettingWhenItHoldsOne)
{
    // The stored query has a ___store item in its middle: merely appending would leave two of
    // them, and replacing it in place would leave v=2 last.
    defaults.setValue(LicenseAgreement::addressKey(),
                      u"https://example.org/terms?product=tarnwick&___store=xx&v=2"_s);
    const QUrl address = LicenseAgreement::address(defaults, QLocale(u"fr_CH"_s));
    EXPECT_EQ(address.host(), u"example.org"_s);
    EXPECT_EQ(address.path(), u"/terms"_s);
    // What the setting brings stays, and the language is the one last item.
    EXPECT_EQ(address.query(), u"product=tarnwick&v=2&___store=fr"_s);

    // Empty text, text that is no address and a path without a host each fall back to the default
    // host.
    for (const QString &unusable : {u""_s, u"not an address"_s, u"/relative/page"_s}) {
        defaults.setValue(LicenseAgreement::addressKey(), unusable);
        EXPECT_EQ(LicenseAgreement::address(defaults, QLocale(u"de_CH"_s)).host(),
                  LicenseAgreement::defaultAddress().host());
    }
}

TEST_F(License, TheDelegateOpensThePageInTheBrowser)
{
    QList<QUrl> opened;
    AppDelegate::Services services;
    services.openUrl = [&](const QUrl &address) {
        opened.append(address);
        return true;
    };
    AppDelegate delegate(defaults, services, {});
    delegate.openLicenseAgreement();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), LicenseAgreement::address(defaults));
    // No address is stored in this test, so the language is the first item of the query too.
    EXPECT_TRUE(opened.first().query().startsWith(u"___store="_s));
}

} // namespace
} // namespace tarnwick
