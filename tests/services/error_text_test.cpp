// What the screens show of a failure is Arabic: the client's English "Failed to ..." messages
// (every one the sources hold), the words of a lost connection, of an answer of the wrong
// form and of this machine's storage each get an Arabic sentence; a refusal in the server's
// own words is shown as they are, without the exception's "Exception: " form.
#include "services/error_text.h"
#include "support/test_registry.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <stdexcept>

namespace {

// Tests errorText() in two ways. A scan of the client's own sources collects quoted failure
// messages and asks for an Arabic sentence for each, while two tables of rows fix the exact text
// for chosen messages and exception types. The scan and the refusal table pass an ApiException
// object directly; the other table builds a std::exception_ptr, so both ways of calling
// errorText() are covered. Latin letters are the sign of untranslated text, except inside quoted
// field names and in a server's own reason.
bool hasLatinLetter(const QString &text)
{
    // Arabic letters also satisfy isLetter(), so the limit of 128 is what narrows the check to A-Z
    // and a-z. Digits and punctuation pass.
    for (const QChar c : text)
        if (c.unicode() < 128 && c.isLetter()) return true;
    return false;
}

// The text with the names in double quotes (a JSON key the answer lacked) left out.
QString withoutQuotedNames(QString text)
{
    // The class between the quotes cannot cross a quote, so each name is removed by itself: with
    // "id" and "_id" in one sentence, the words between the two names stay and are still checked.
    static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\""));
    return text.remove(quoted);
}

} // namespace

class ErrorTextTest : public QObject
{
    Q_OBJECT
private slots:
    // Every "Failed to ..." message in the client's sources has its own Arabic sentence.
    void everyClientMessageInArabic()
    {
        // PUBLISHING_SOURCE_DIR has to be a string literal, because it is joined to the next
        // literal at compile time. The existence check makes a wrong folder fail here and not
        // later as an empty scan.
        const QString src = QStringLiteral(PUBLISHING_SOURCE_DIR "/src/services");
        QVERIFY(QFileInfo::exists(src));
        // The capture ends at the first double quote, so of a message holding an escaped quote, or
        // split over adjacent literals, only the first part is tested.
        static const QRegularExpression literal(QStringLiteral("\"(Failed to [a-z][^\"]*)\""));
        QStringList messages;
        // Starting from "src/services/.." makes the walk cover the whole src folder, headers
        // included.
        QDirIterator files(src + QStringLiteral("/.."), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            // A "<...>" is a comment's placeholder, not a message.
            for (auto it = literal.globalMatch(text); it.hasNext();)
                if (const QString message = it.next().captured(1); !message.contains(QLatin1Char('<')))
                    messages << message;
        }
        // The loop below would pass on an empty list, so this floor catches a scan that has
        // stopped finding messages. Repeated messages count each time they occur.
        QVERIFY2(messages.size() > 50, qPrintable(QString::number(messages.size())));
        for (const QString &message : std::as_const(messages)) {
            const QString shown = errorText(ApiException(message));
            // The general sentence begins with the same word as the specific ones, so the prefix
            // alone would accept a message that has no translation of its own. The letter check
            // then rejects a sentence with English left in it.
            QVERIFY2(shown.startsWith(QStringLiteral("تعذر ")) && shown != QStringLiteral("تعذر إتمام العملية")
                         && !hasLatinLetter(shown),
                     qPrintable(message + QStringLiteral(" -> ") + shown));
        }
    }

    // A refusal names its action, whatever the message carries between the action and the
    // reason ("[400]"), and shows the server's reason in the script the server wrote it in;
    // a page or a JSON answer without its "error" is no reason.
    void refusalsNameTheirActionAndReason_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // "[400]" is dropped and the text after the colon is kept, Latin letters included.
        QTest::newRow("quotation, Latin reason") << "Failed to save quotation [400]: Quotation number 7 is taken"
                                                 << QStringLiteral("تعذر حفظ عرض السعر: Quotation number 7 is taken");
        QTest::newRow("packing list, Arabic reason")
            << QStringLiteral("Failed to save packing list [409]: رقم الكشف مستخدم")
            << QStringLiteral("تعذر حفظ كشف التعبئة: رقم الكشف مستخدم");
        // With nothing after the colon, the shown sentence loses the colon as well.
        QTest::newRow("quotation, no reason")
            << "Failed to save quotation [500]: " << QStringLiteral("تعذر حفظ عرض السعر");
        QTest::newRow("packing list, JSON without error")
            << "Failed to save packing list [400]: {\"detail\":\"bad\"}" << QStringLiteral("تعذر حفظ كشف التعبئة");
        QTest::newRow("sales return, Latin reason") << "Failed to save sales return: Stock is locked"
                                                    << QStringLiteral("تعذر حفظ مرتجع المبيعات: Stock is locked");
        // This message does not begin with "Failed to", yet it must still give an action and a
        // reason.
        QTest::newRow("login, Latin reason")
            << "Login failed: Invalid password" << QStringLiteral("تعذر تسجيل الدخول: Invalid password");
    }
    void refusalsNameTheirActionAndReason()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        // Only an exact comparison works here: a Latin reason is allowed, so hasLatinLetter()
        // would refuse correct rows.
        QCOMPARE(errorText(ApiException(message)), shown);
    }

    void shownInArabic_data()
    {
        // Exceptions of different classes cannot share one column, so the row holds a word and the
        // test body builds the matching exception from it.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("refusal") << "api"
                                 << "Failed to save sales invoice" << QStringLiteral("تعذر حفظ فاتورة المبيعات");
        QTest::newRow("refusal with the server's words")
            << "api" << QStringLiteral("Failed to save settings: المساحة غير كافية")
            << QStringLiteral("تعذر حفظ الإعدادات: المساحة غير كافية");
        // A page is not a reason: the text after the colon disappears and the action stays.
        QTest::newRow("refusal with an English body")
            << "api"
            << "Failed to save settings: <html>Bad Gateway</html>" << QStringLiteral("تعذر حفظ الإعدادات");
        QTest::newRow("server's own words")
            << "api" << QStringLiteral("السجل غير موجود") << QStringLiteral("السجل غير موجود");
        QTest::newRow("login refused") << "api" << QStringLiteral("Login failed: كلمة المرور غير صحيحة")
                                       << QStringLiteral("تعذر تسجيل الدخول: كلمة المرور غير صحيحة");
        QTest::newRow("connection") << "transport"
                                    << "Connection refused"
                                    << QStringLiteral(
                                           "تعذر الاتصال بالسيرفر، تأكد من تشغيله ومن عنوانه ومن اتصال الشبكة");
        // A message already in Arabic is kept, whereas the English one in the connection row is
        // replaced whole.
        QTest::newRow("time-out in Arabic") << "timeout" << QStringLiteral("انتهت مهلة انتظار رد السيرفر")
                                            << QStringLiteral("انتهت مهلة انتظار رد السيرفر");
        // Both field names stay in Latin script inside quotes, which is why the test removes
        // quoted names before looking for Latin letters.
        QTest::newRow("missing field") << "format"
                                       << "Missing required field \"id\" or \"_id\""
                                       << QStringLiteral("رد غير متوقع من السيرفر: الحقل \"id\" أو \"_id\" غير موجود");
        QTest::newRow("field of another kind")
            << "format"
            << "Field \"price\" must be a number, not a text"
            << QStringLiteral("رد غير متوقع من السيرفر: قيمة الحقل \"price\" من نوع غير صحيح");
        // The message ends in a piece of the answer with an unpaired quote. None of it may be
        // shown, and withoutQuotedNames() would not hide it, since it removes only complete pairs.
        QTest::newRow("not JSON") << "format"
                                  << "The answer is not JSON (unterminated object at offset 3): {\"a"
                                  << QStringLiteral("رد غير متوقع من السيرفر");
        QTest::newRow("trial balance") << "format"
                                       << "Trial-balance \"debit\" is not a number"
                                       << QStringLiteral("قيمة \"debit\" في ميزان المراجعة ليست رقماً");
        QTest::newRow("keyring") << "storage"
                                 << "The keyring could not delete \"token\" (no service)"
                                 << QStringLiteral("تعذر قراءة الإعدادات المحفوظة على هذا الجهاز أو حفظها");
        // Unlike a server's reason, the system's English reason after the colon is left out.
        QTest::newRow("logo file") << "app"
                                   << "Failed to read the logo file: No such file or directory"
                                   << QStringLiteral("تعذر قراءة ملف الشعار");
        QTest::newRow("another library's failure") << "std"
                                                   << "basic_string::_M_create" << QStringLiteral("حدث خطأ غير متوقع");
    }
    void shownInArabic()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        // make_exception_ptr() stores its argument under that argument's static type, so each
        // branch has to name the concrete class. A kind not listed here falls through to
        // std::length_error.
        std::exception_ptr failure;
        if (kind == u"api")
            failure = std::make_exception_ptr(ApiException(message));
        else if (kind == u"transport")
            failure = std::make_exception_ptr(TransportException(message));
        else if (kind == u"timeout")
            failure = std::make_exception_ptr(TimeoutException(message));
        else if (kind == u"format")
            failure = std::make_exception_ptr(FormatException(message));
        else if (kind == u"storage")
            failure = std::make_exception_ptr(StorageException(message));
        else if (kind == u"app")
            failure = std::make_exception_ptr(AppException(message));
        else
            failure = std::make_exception_ptr(std::length_error(message.toStdString()));
        const QString text = errorText(failure);
        QCOMPARE(text, shown);
        // This also guards the table: a row whose expected text held Latin letters outside quotes
        // would pass the comparison above and fail here. Rows with a Latin reason therefore belong
        // in the refusal table.
        QVERIFY2(!hasLatinLetter(withoutQuotedNames(text)), qPrintable(text));
        // A thrown int has no message to translate, so it gets a fixed sentence. The check does
        // not depend on the row.
        QCOMPARE(errorText(std::make_exception_ptr(42)), QStringLiteral("خطأ غير معروف"));
    }
};

PUBLISHING_TEST(ErrorTextTest)
#include "error_text_test.moc"
