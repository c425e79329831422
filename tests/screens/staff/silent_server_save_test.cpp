// A save to a server that takes the request and never answers: the screen shows its spinner
// while it waits, then an Arabic notice, and keeps everything typed.
#include "screens/screen_session.h"
#include "shell/shell_fixture.h"

#include "screens/staff/publishing_add_employee_page.h"
#include "services/api_service.h"
#include "support/scripted_server.h"
#include "support/test_registry.h"
#include "widgets/kit/form_field.h"
#include "widgets/spinner.h"

#include <QLineEdit>
#include <QPushButton>

using namespace ScreenTest;
using TestSupport::await;

// Opens the employee form against the session's own server, then points the client at a scripted
// one, so the save is what meets the silence.
class SilentServerSaveTest : public QObject
{
    Q_OBJECT
private slots:
    void saveToASilentServerKeepsWhatWasTyped()
    {
        AdminSession s;
        // The limit is shared by the whole client, so the guard puts the old value back even when
        // a failed check returns early.
        const int silence = ApiClient::silenceLimit();
        ApiClient::setSilenceLimit(600);
        auto restore = qScopeGuard([silence] { ApiClient::setSilenceLimit(silence); });
        auto *page = s.open<PublishingAddEmployeePage>();
        QVERIFY(page);
        page->nameField()->lineEdit()->setText(QStringLiteral("سعاد"));
        page->jobField()->lineEdit()->setText(QStringLiteral("مصححة"));
        page->salaryField()->lineEdit()->setText(QStringLiteral("3000"));

        TestSupport::ScriptedServer silent;
        silent.setFallback(TestSupport::ScriptedResponse{201, "{}", "application/json", 0, true});
        // Awaited before the click; otherwise the save could still go to the session's server.
        await(ApiService::setServerUrl(silent.apiBase()));
        page->saveButton()->click();
        QVERIFY(page->isSaving());
        // The screen's own spinner turns; none is laid over it.
        QTRY_VERIFY(page->saveButton()->findChild<Spinner *>() && page->saveButton()->findChild<Spinner *>()->isVisible());
        // 400 ms gives an overlay time to appear yet stays below the 600 ms limit, so the save is
        // still waiting.
        QTest::qWait(400);
        const auto *overlay = page->window()->findChild<Spinner *>(QStringLiteral("workSpinner"));
        QVERIFY(!overlay || !overlay->isVisible());

        // 600 ms reads as 0.6 seconds. The long timeout leaves room for every attempt to run into
        // the limit before the notice comes.
        QVERIFY(waitForSnack(page, QStringLiteral("خطأ في الحفظ: لم يرد السيرفر خلال 0.6 ثانية"), 15000));
        QVERIFY(!page->isSaving());
        QVERIFY(page->saveButton()->isEnabled());
        QVERIFY(s.app->navigator()->current() == page);
        QCOMPARE(page->nameField()->lineEdit()->text(), QStringLiteral("سعاد"));
        QCOMPARE(page->jobField()->lineEdit()->text(), QStringLiteral("مصححة"));
        QCOMPARE(page->salaryField()->lineEdit()->text(), QStringLiteral("3000"));
        // A create is repeated after silence, and the scripted server has counted nothing but
        // those attempts.
        QCOMPARE(silent.requests().size(), ApiClient::kCreateAttempts);
        QCOMPARE(silent.requests().first().body, silent.requests().last().body); // the same id each time
    }
};

PUBLISHING_TEST(SilentServerSaveTest)
#include "silent_server_save_test.moc"
