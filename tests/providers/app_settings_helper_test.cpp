// The document identity accessors: built-in values without a store, the store's current
// values with one, and the defaults again once the store is gone.
#include "providers/app_settings_provider.h"
#include "services/app_settings_helper.h"
#include "support/test_registry.h"

#include <QImage>
#include <QTest>
#include <memory>

// Compares the static AppSettingsHelper getters with fixed literals and with the built-in strings
// of AppSettingsProvider. The first slot reads them with no store alive. The second creates a
// store in an inner scope, changes it and reads the getters, then reads them once more after the
// scope has destroyed it. The helper is never handed the store, so it has to find the living one
// by itself.
class AppSettingsHelperTest : public QObject
{
    Q_OBJECT
private slots:
    void withoutStoreGivesBuiltInValues()
    {
        QCOMPARE(AppSettingsHelper::getCompanyName(), QStringLiteral("مؤسسة تافولين للطباعة والنشر"));
        const CompanyInfo info = AppSettingsHelper::getCompanyInfo();
        QCOMPARE(info.name, QStringLiteral("مؤسسة تافولين للطباعة والنشر"));
        QCOMPARE(info.address, AppSettingsProvider::builtInAddress());
        QCOMPARE(info.phone, AppSettingsProvider::builtInPhone());
        QCOMPARE(info.email, AppSettingsProvider::builtInEmail());
        QCOMPARE(AppSettingsHelper::getNameFontSize(), 20);
        QCOMPARE(AppSettingsHelper::getAddressFontSize(), 10);
        QCOMPARE(AppSettingsHelper::getPhoneFontSize(), 10);
        QCOMPARE(AppSettingsHelper::getEmailFontSize(), 10);
        QCOMPARE(AppSettingsHelper::getNameBold(), true);
        QCOMPARE(AppSettingsHelper::getAddressBold(), false);
        QCOMPARE(AppSettingsHelper::getPhoneBold(), false);
        QCOMPARE(AppSettingsHelper::getEmailBold(), false);
        const QByteArray logo = AppSettingsHelper::getLogoBytes();
        QVERIFY(!QImage::fromData(logo).isNull());
    }

    void withStoreGivesItsCurrentValuesAndDefaultsAfterItIsGone()
    {
        {
            AppSettingsProvider store;
            // The new values all differ from the defaults (12 for 10, true for false, false for
            // true), so a getter that still gave the built-in value would fail below.
            store.setPhoneFontSize(12);
            store.setPhoneBold(true);
            store.setNameBold(false);
            QCOMPARE(AppSettingsHelper::getPhoneFontSize(), 12);
            QCOMPARE(AppSettingsHelper::getPhoneBold(), true);
            QCOMPARE(AppSettingsHelper::getNameBold(), false);
            // Not set above, so it still reads the default of 20.
            QCOMPARE(AppSettingsHelper::getNameFontSize(), 20);
            QCOMPARE(AppSettingsHelper::getCompanyInfo(), store.getCompanyInfo());
        }
        QCOMPARE(AppSettingsHelper::getPhoneFontSize(), 10);
        QCOMPARE(AppSettingsHelper::getPhoneBold(), false);
        QCOMPARE(AppSettingsHelper::getNameBold(), true);
    }
};

PUBLISHING_TEST(AppSettingsHelperTest)
#include "app_settings_helper_test.moc"
