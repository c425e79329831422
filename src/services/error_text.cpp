/*
 * Turns a caught exception into the Arabic sentence shown to the user. errorText sorts by the
 * exception's dynamic type: a server refusal goes to arabicFailure, an unreadable answer to
 * formatText, and other application errors keep their text if it is Arabic or else get a fixed
 * sentence. arabicFailure splits an English "Failed to ..." message into an action, translated
 * through a table, and a detail, which shownDetail keeps or drops. The translation hangs on the
 * exact English wording of the messages, so a message and its table entry or pattern must change
 * together. Apart from tables and patterns built once, no state is kept.
 */
#include "services/error_text.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// What the client's Failed-to messages name, in Arabic.
const QHash<QString, QString> &actions()
{
    // A key is the exact, case-sensitive text between "Failed to " and the colon, without a status
    // in brackets. A value is a noun phrase, because arabicFailure puts the Arabic for "could not"
    // in front of it. An action without an entry still gives an Arabic message, but a general one
    // that no longer says what failed.
    static const QHash<QString, QString> table{
        {QStringLiteral("add account"), QStringLiteral("إضافة الحساب")},
        {QStringLiteral("add attendance"), QStringLiteral("تسجيل الحضور")},
        {QStringLiteral("add bank transaction"), QStringLiteral("إضافة حركة البنك")},
        {QStringLiteral("add book"), QStringLiteral("إضافة الكتاب")},
        {QStringLiteral("add category"), QStringLiteral("إضافة التصنيف")},
        {QStringLiteral("add client"), QStringLiteral("إضافة العميل")},
        {QStringLiteral("add employee"), QStringLiteral("إضافة الموظف")},
        {QStringLiteral("add employee transaction"), QStringLiteral("إضافة حركة الموظف")},
        {QStringLiteral("add house transaction"), QStringLiteral("إضافة حركة الخزينة")},
        {QStringLiteral("add journal entry"), QStringLiteral("إضافة قيد اليومية")},
        {QStringLiteral("add user"), QStringLiteral("إضافة المستخدم")},
        {QStringLiteral("bulk add accounts"), QStringLiteral("إضافة الحسابات")},
        {QStringLiteral("bulk update prices"), QStringLiteral("تعديل الأسعار")},
        {QStringLiteral("clear data"), QStringLiteral("مسح البيانات")},
        {QStringLiteral("delete"), QStringLiteral("الحذف")},
        {QStringLiteral("delete account"), QStringLiteral("حذف الحساب")},
        {QStringLiteral("delete bank transaction"), QStringLiteral("حذف حركة البنك")},
        {QStringLiteral("delete book"), QStringLiteral("حذف الكتاب")},
        {QStringLiteral("delete category"), QStringLiteral("حذف التصنيف")},
        {QStringLiteral("delete client"), QStringLiteral("حذف العميل")},
        {QStringLiteral("delete employee"), QStringLiteral("حذف الموظف")},
        {QStringLiteral("delete employee transaction"), QStringLiteral("حذف حركة الموظف")},
        {QStringLiteral("delete house transaction"), QStringLiteral("حذف حركة الخزينة")},
        {QStringLiteral("delete journal entry"), QStringLiteral("حذف قيد اليومية")},
        {QStringLiteral("delete packing list"), QStringLiteral("حذف كشف التعبئة")},
        {QStringLiteral("delete purchase invoice"), QStringLiteral("حذف فاتورة المشتريات")},
        {QStringLiteral("delete purchase return"), QStringLiteral("حذف مرتجع المشتريات")},
        {QStringLiteral("delete quotation"), QStringLiteral("حذف عرض السعر")},
        {QStringLiteral("delete sales invoice"), QStringLiteral("حذف فاتورة المبيعات")},
        {QStringLiteral("delete sales return"), QStringLiteral("حذف مرتجع المبيعات")},
        {QStringLiteral("delete user"), QStringLiteral("حذف المستخدم")},
        {QStringLiteral("get next invoice number"), QStringLiteral("جلب رقم الفاتورة التالي")},
        {QStringLiteral("get next packing number"), QStringLiteral("جلب رقم كشف التعبئة التالي")},
        {QStringLiteral("get next purchase invoice number"), QStringLiteral("جلب رقم فاتورة المشتريات التالي")},
        {QStringLiteral("get next purchase return number"), QStringLiteral("جلب رقم مرتجع المشتريات التالي")},
        {QStringLiteral("get next quotation number"), QStringLiteral("جلب رقم عرض السعر التالي")},
        {QStringLiteral("get next return number"), QStringLiteral("جلب رقم المرتجع التالي")},
        {QStringLiteral("load account statement"), QStringLiteral("تحميل كشف الحساب")},
        {QStringLiteral("load accounts"), QStringLiteral("تحميل الحسابات")},
        {QStringLiteral("load attendance"), QStringLiteral("تحميل الحضور")},
        {QStringLiteral("load books"), QStringLiteral("تحميل الكتب")},
        {QStringLiteral("load categories"), QStringLiteral("تحميل التصنيفات")},
        {QStringLiteral("load client transactions"), QStringLiteral("تحميل حركات العملاء")},
        {QStringLiteral("load clients"), QStringLiteral("تحميل العملاء")},
        {QStringLiteral("load company logo"), QStringLiteral("تحميل شعار الشركة")},
        {QStringLiteral("load config"), QStringLiteral("تحميل الإعدادات")},
        {QStringLiteral("load employee transactions"), QStringLiteral("تحميل حركات الموظفين")},
        {QStringLiteral("load employees"), QStringLiteral("تحميل الموظفين")},
        {QStringLiteral("load house transactions"), QStringLiteral("تحميل حركات الخزينة")},
        {QStringLiteral("load journal counts"), QStringLiteral("تحميل أعداد القيود")},
        {QStringLiteral("load journal entries"), QStringLiteral("تحميل قيود اليومية")},
        {QStringLiteral("load notes"), QStringLiteral("تحميل الملاحظات")},
        {QStringLiteral("load packing lists"), QStringLiteral("تحميل كشوف التعبئة")},
        {QStringLiteral("load purchase invoices"), QStringLiteral("تحميل فواتير المشتريات")},
        {QStringLiteral("load purchase returns"), QStringLiteral("تحميل مرتجعات المشتريات")},
        {QStringLiteral("load quotations"), QStringLiteral("تحميل عروض الأسعار")},
        {QStringLiteral("load sales invoice"), QStringLiteral("تحميل فاتورة المبيعات")},
        {QStringLiteral("load sales invoices"), QStringLiteral("تحميل فواتير المبيعات")},
        {QStringLiteral("load sales returns"), QStringLiteral("تحميل مرتجعات المبيعات")},
        {QStringLiteral("load settings"), QStringLiteral("تحميل الإعدادات")},
        {QStringLiteral("load trial balance"), QStringLiteral("تحميل ميزان المراجعة")},
        {QStringLiteral("load users"), QStringLiteral("تحميل المستخدمين")},
        {QStringLiteral("mark quotation as converted"), QStringLiteral("تحويل عرض السعر إلى فاتورة")},
        {QStringLiteral("read the application logo"), QStringLiteral("قراءة شعار البرنامج")},
        {QStringLiteral("read the logo file"), QStringLiteral("قراءة ملف الشعار")},
        {QStringLiteral("save company logo"), QStringLiteral("حفظ شعار الشركة")},
        {QStringLiteral("save config"), QStringLiteral("حفظ الإعدادات")},
        {QStringLiteral("save packing list"), QStringLiteral("حفظ كشف التعبئة")},
        {QStringLiteral("save purchase invoice"), QStringLiteral("حفظ فاتورة المشتريات")},
        {QStringLiteral("save purchase return"), QStringLiteral("حفظ مرتجع المشتريات")},
        {QStringLiteral("save quotation"), QStringLiteral("حفظ عرض السعر")},
        {QStringLiteral("save sales invoice"), QStringLiteral("حفظ فاتورة المبيعات")},
        {QStringLiteral("save sales return"), QStringLiteral("حفظ مرتجع المبيعات")},
        {QStringLiteral("save settings"), QStringLiteral("حفظ الإعدادات")},
        {QStringLiteral("update attendance"), QStringLiteral("تعديل الحضور")},
        {QStringLiteral("update bank transaction"), QStringLiteral("تعديل حركة البنك")},
        {QStringLiteral("update book"), QStringLiteral("تعديل الكتاب")},
        {QStringLiteral("update category"), QStringLiteral("تعديل التصنيف")},
        {QStringLiteral("update client"), QStringLiteral("تعديل العميل")},
        {QStringLiteral("update employee"), QStringLiteral("تعديل الموظف")},
        {QStringLiteral("update employee transaction"), QStringLiteral("تعديل حركة الموظف")},
        {QStringLiteral("update house transaction"), QStringLiteral("تعديل حركة الخزينة")},
        {QStringLiteral("update journal entry"), QStringLiteral("تعديل قيد اليومية")},
        {QStringLiteral("update quotation"), QStringLiteral("تعديل عرض السعر")},
        {QStringLiteral("update user"), QStringLiteral("تعديل المستخدم")},
    };
    return table;
}

// One Arabic letter is enough, so a mixed text such as an Arabic sentence with an English file
// name counts as Arabic. Digits and punctuation of the ASCII range do not count.
bool arabicIn(const QString &text)
{
    for (const QChar c : text)
        if (c.script() == QChar::Script_Arabic) return true;
    return false;
}

// Looks at ASCII letters only. A text of nothing but digits and signs, such as "404", has none and
// can be shown to an Arabic reader as it is.
bool latinLetterIn(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 128 && c.isLetter()) return true;
    return false;
}

// ": detail" for the detail of a failure. A refusal's detail is the server's reason and is
// shown in whatever script the server wrote it; a page's markup says nothing to the user. The
// detail of our own failures (a file's error in Qt's English) is shown only in Arabic.
QString shownDetail(const QString &detail, bool serverReason)
{
    // Trimming comes first so that the tests below see the first real character, and so that a
    // detail of blanks alone adds no dangling ": " to the sentence.
    const QString trimmed = detail.trimmed();
    // A page's markup or a JSON answer without its "error" is no reason.
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('<')) || trimmed.startsWith(QLatin1Char('{'))
        || trimmed.startsWith(QLatin1Char('[')))
        return QString();
    // The three conditions are alternatives. With serverReason false, "Access denied" is dropped,
    // while "404" is kept as ": 404" because it holds no Latin letter; with serverReason true both
    // are kept.
    return serverReason || arabicIn(trimmed) || !latinLetterIn(trimmed) ? QStringLiteral(": ") + trimmed : QString();
}

// An answer the client could not read, in Arabic, naming the field where it can.
QString formatText(const QString &message)
{
    const QString lead = QStringLiteral("رد غير متوقع من السيرفر");
    // An answer cut short or garbled: its quoted excerpt may hold Arabic, the words do not.
    if (message.startsWith(QStringLiteral("The answer is not JSON"))) return lead;
    // A message already in Arabic is returned whole, without the lead. This test has to follow the
    // one above, or an English message quoting an Arabic excerpt would be taken for an Arabic one.
    if (arabicIn(message)) return message;
    // The patterns are compiled once and kept. They mirror the English wording of the messages;
    // one that stops matching raises no error, the user just gets a less precise sentence.
    static const QRegularExpression trialNumber(QStringLiteral("^Trial-balance \"([^\"]*)\" is not a number$"));
    static const QRegularExpression trialText(QStringLiteral("^Trial-balance \"([^\"]*)\" is not a text$"));
    static const QRegularExpression missing(QStringLiteral("^Missing required field (.+)$"));
    static const QRegularExpression wrongKind(QStringLiteral("^Field \"([^\"]*)\" must be"));
    // Unanchored, unlike the others, since the words may stand anywhere in the message. It is
    // therefore tried last, after the patterns that know the whole shape or the start of a
    // message.
    static const QRegularExpression under(QStringLiteral("under \"([^\"]*)\""));
    if (const auto m = trialNumber.match(message); m.hasMatch())
        return QStringLiteral("قيمة \"%1\" في ميزان المراجعة ليست رقماً").arg(m.captured(1));
    if (const auto m = trialText.match(message); m.hasMatch())
        return QStringLiteral("قيمة \"%1\" في ميزان المراجعة ليست نصاً").arg(m.captured(1));
    // The capture may name alternatives: for "Missing required field a or b" it is "a or b", and
    // the " or " between them is translated as well, while the field names stay as they are.
    if (const auto m = missing.match(message); m.hasMatch())
        return lead
               + QStringLiteral(": الحقل %1 غير موجود")
                     .arg(m.captured(1).replace(QStringLiteral(" or "), QStringLiteral(" أو ")));
    if (const auto m = wrongKind.match(message); m.hasMatch())
        return lead + QStringLiteral(": قيمة الحقل \"%1\" من نوع غير صحيح").arg(m.captured(1));
    // Catches texts such as DocumentReader's "Expected a JSON array under "items" of element 3":
    // the capture is items, and the element's place in the list is not shown.
    if (const auto m = under.match(message); m.hasMatch())
        return lead + QStringLiteral(": قيمة الحقل \"%1\" من نوع غير صحيح").arg(m.captured(1));
    // No pattern fits, so the user learns only that the answer was unexpected; the English words
    // are left out.
    return lead;
}

} // namespace

// With serverReason true, "Failed to save quotation [400]: Number taken" is cut at the colon,
// loses " [400]", is looked up as "save quotation" and comes out as the Arabic for "could not save
// the quotation" followed by ": Number taken". With serverReason false the same message ends
// before the colon, as its detail is English.
QString arabicFailure(const QString &message, bool serverReason)
{
    static const QString failed = QStringLiteral("Failed to ");
    static const QString login = QStringLiteral("Login failed");
    // "Failed to save quotation [400]: ..." names the refused status before its reason.
    static const QRegularExpression status(QStringLiteral("\\s*\\[\\d+\\]$"));
    if (message.startsWith(failed)) {
        // The first colon divides action from detail, so further colons stay inside the detail. It
        // cannot lie within the prefix, which has none.
        const qsizetype colon = message.indexOf(QLatin1Char(':'));
        // A length of -1 makes mid take everything to the end, for a message without a detail. In
        // the example above the colon is at 30 and the prefix is 10 long, which leaves the 20
        // characters "save quotation [400]". The status is removed only at the end of the action,
        // together with the blanks before it.
        const QString action =
            message.mid(failed.size(), colon < 0 ? -1 : colon - failed.size()).remove(status).trimmed();
        const QString detail = colon < 0 ? QString() : shownDetail(message.mid(colon + 1), serverReason);
        // An unknown action changes only the first half of the sentence; the detail is appended in
        // both cases, so a server's reason is not lost with a missing entry.
        const auto found = actions().constFind(action);
        return (found != actions().constEnd() ? QStringLiteral("تعذر ") + found.value()
                                              : QStringLiteral("تعذر إتمام العملية"))
               + detail;
    }
    // The + 1 steps over the colon expected right after the words: in "Login failed: Wrong
    // password" it is at 12 and the detail starts at 13. For the bare "Login failed" that position
    // is past the end, mid gives an empty string and no detail is added.
    if (message.startsWith(login))
        return QStringLiteral("تعذر تسجيل الدخول") + shownDetail(message.mid(login.size() + 1), serverReason);
    return message;
}

QString errorText(const std::exception &e)
{
    // The what() of an exception from outside the application's own kinds is not shown; the user
    // gets a general sentence instead.
    const auto *app = dynamic_cast<const AppException *>(&e);
    if (!app) return QStringLiteral("حدث خطأ غير متوقع");
    // Refusals are handled before the checks on script below, because their reason may be shown in
    // English too. This is the only call here that passes true for serverReason.
    if (dynamic_cast<const ApiException *>(app)) return arabicFailure(app->message(), true);
    // The texts of our own kinds are Arabic already; those written in English (a JSON field
    // of the wrong kind, Qt's words for a lost connection, the keyring's) get a sentence.
    if (dynamic_cast<const FormatException *>(app)) return formatText(app->message());
    const QString text = app->displayText();
    // Comes before the tests by kind, so that a specific Arabic text wins over the general
    // sentence for its kind.
    if (arabicIn(text)) return text;
    if (dynamic_cast<const TransportException *>(app))
        return QStringLiteral("تعذر الاتصال بالسيرفر، تأكد من تشغيله ومن عنوانه ومن اتصال الشبكة");
    if (dynamic_cast<const StorageException *>(app))
        return QStringLiteral("تعذر قراءة الإعدادات المحفوظة على هذا الجهاز أو حفظها");
    // Reached for local failures, for example "Failed to read the application logo: " with Qt's
    // error text: the action is translated and an English detail is dropped.
    if (text.startsWith(QStringLiteral("Failed to "))) return arabicFailure(text, false);
    // What is left is replaced if it holds a Latin letter; otherwise, even when empty, it is
    // returned unchanged.
    return latinLetterIn(text) ? QStringLiteral("حدث خطأ غير متوقع") : text;
}

// For errors carried out of their catch block, as asynchronous code does. The pointer must not be
// null, since std::rethrow_exception requires an exception to throw.
QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        // Caught by reference, the exception keeps its dynamic type, on which the casts in the
        // other overload depend; a copy as std::exception would always get the general sentence.
        return errorText(e);
    } catch (...) {
        return QStringLiteral("خطأ غير معروف");
    }
}

// Lets a caller tell "may have been saved" from a plain failure by type rather than by text.
// CreateRetries throws this kind when a create timed out and the record was not then seen on the
// server.
bool outcomeUnknown(const std::exception &e)
{
    return dynamic_cast<const UnknownOutcomeException *>(&e) != nullptr;
}
