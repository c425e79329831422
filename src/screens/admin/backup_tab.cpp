/*
 * Builds the backups tab and runs its work against the server: listing, creating, downloading,
 * restoring and deleting backups, and setting the daily schedule. The members hold the state and
 * render() writes it into the widgets, so a change is made in the members first and drawn
 * afterwards. User actions are coroutines that ask for a folder, a file or a confirmation, then
 * hand their work to ActionRunner with a prefix for error messages. Since the tab can be destroyed
 * while a coroutine waits, a QPointer or the runner's Gone outcome is checked before members are
 * used again.
 */
#include "screens/admin/backup_tab.h"

#include "domain/money.h"
#include "models/app_exception.h"
#include "providers/backup_provider.h"
#include "screens/admin/backup_list.h"
#include "services/error_text.h"
#include "widgets/confirm_dialog.h"
#include "widgets/file_pickers.h"
#include "widgets/kit/action_runner.h"
#include "widgets/kit/card_column.h"
#include "widgets/kit/quiet_load.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"
#include "widgets/theme.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kDownloadFailed = QStringLiteral("فشل التحميل");
const QString kErrorPrefix = QStringLiteral("خطأ: ");
const QString kRestored = QStringLiteral("تمت الاستعادة بنجاح");
const QString kSure = QStringLiteral("هل أنت متأكد؟");
const QString kServerRestarts = QStringLiteral("⚠️ سيتم إعادة تشغيل السيرفر تلقائياً");
const QColor kOrange = Theme::deepOrange;
const QColor kPurple = Theme::accentPurple;

// A file name, size or path in a right-to-left line: the left-to-right mark in front keeps
// it as written (".env", "8.3 KB", "/srv/x.tar.gz" instead of "env.", "KB 8.3", "srv/x.tar.gz/").
QString leftToRight(const QString &text)
{
    return QChar(Money::leftToRightMark) + text;
}

// Loads the file into memory in one piece. A file that cannot be opened throws with the system's
// own error text, so callers run this inside an ActionRunner work, where the exception becomes an
// error message.
QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw AppException(file.errorString());
    return file.readAll();
}

// What a list says of the backups the server listed that this program cannot read.
QString unreadableSentence(int count)
{
    // Arabic counts differently by range: 1 and 2 have their own words without a digit, numbers up
    // to 10 take the plural and larger ones the singular form. So 2 gives "نسختين", 7 gives "7
    // نسخ" and 15 gives "15 نسخة". render() also asks for the sentence of 0, but the label is
    // hidden then.
    const QString start = QStringLiteral("تعذرت قراءة ");
    const QString end = QStringLiteral(" في قائمة السيرفر");
    if (count == 1) return start + QStringLiteral("نسخة واحدة") + end;
    if (count == 2) return start + QStringLiteral("نسختين") + end;
    if (count <= 10) return start + QString::number(count) + QStringLiteral(" نسخ") + end;
    return start + QString::number(count) + QStringLiteral(" نسخة") + end;
}

// The note starts out empty; render() writes its sentence and shows it while the count of
// unreadable entries is above zero.
QLabel *unreadableNote(const QString &objectName, QWidget *parent)
{
    QLabel *note = CardColumn::note({}, parent);
    note->setObjectName(objectName);
    note->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::error.name()));
    return note;
}

QPushButton *makeButton(const QString &text, const QString &icon, const QString &kind, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setProperty("kind", kind);
    button->setMinimumHeight(44);
    // This stores the icon's name as a property and draws nothing. The picture is set by the card
    // builder for the two restore buttons and by render() for the two create buttons, whose icon
    // changes while busy.
    button->setProperty("iconName", icon);
    return button;
}
} // namespace

// The order matters: render() touches widgets of all the cards, so they must exist before it is
// called. The three loads are started without being awaited; they run side by side, and each draws
// its own part when its answer arrives.
BackupTab::BackupTab(std::function<void()> reloadStores, QWidget *parent)
    : QWidget(parent), m_reloadStores(std::move(reloadStores))
{
    setObjectName(QStringLiteral("BackupTab"));
    QVBoxLayout *column = buildPages();
    column->addWidget(buildInfoCard());
    column->addWidget(buildFullBackupCard());
    column->addWidget(buildManualBackupCard());
    column->addWidget(buildAutomaticBackupCard());
    addDatabaseBackupCards(column);
    column->addStretch(1);
    connectActions();

    render();
    loadBackups();
    loadAutoBackupSettings();
    loadFullBackups();
}

// Makes a stack of two pages, the spinner at index 0 and the scrolling column at index 1. render()
// selects them by these numbers, so the order of the addWidget calls must stay. The returned
// column is where the constructor puts the cards.
QVBoxLayout *BackupTab::buildPages()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);
    auto *spinnerPage = new QWidget(m_stack);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new Spinner(spinnerPage, 40, kOrange), 0, Qt::AlignCenter);
    m_stack->addWidget(spinnerPage);
    QVBoxLayout *column = nullptr;
    m_stack->addWidget(CardColumn::scrollingColumn(m_stack, column));
    return column;
}

// 1. How backups work.
QFrame *BackupTab::buildInfoCard()
{
    QVBoxLayout *content = nullptr;
    QFrame *info = CardColumn::card(QStringLiteral("كيف تعمل النسخ الاحتياطية؟"), {}, content, QStringLiteral("info"),
                                    Theme::blue);
    auto *line =
        new QLabel(QStringLiteral(
                       "1. نسخة قاعدة البيانات (SQL): تحفظ جميع بيانات الحسابات والفواتير والقيود في ملف نصي."),
                   info);
    line->setWordWrap(true);
    content->addWidget(line);
    auto *italic =
        new QLabel(QStringLiteral("تُحفظ النسخة على السيرفر أولاً، ويمكنك تحميلها على جهازك بضغطة زر للحماية المزدوجة."),
                   info);
    italic->setWordWrap(true);
    QFont font = italic->font();
    font.setItalic(true);
    italic->setFont(font);
    content->addWidget(italic);
    return info;
}

// 2. Full backups.
QFrame *BackupTab::buildFullBackupCard()
{
    QVBoxLayout *content = nullptr;
    QFrame *full = CardColumn::card(
        QStringLiteral("النسخة الاحتياطية الكاملة"),
        QStringLiteral(
            "نسخة احتياطية شاملة تحتوي على قاعدة البيانات + ملفات السيرفر + الإعدادات. لاستعادة كاملة بعد فشل أو حذف."),
        content, QStringLiteral("archive"), kPurple);
    auto *fullButtons = new QHBoxLayout;
    m_createFull = makeButton(QStringLiteral("نسخة كاملة"), QStringLiteral("archive"), QStringLiteral("accent"), full);
    m_createFull->setObjectName(QStringLiteral("CreateFullBackupButton"));
    m_restoreFullFile = makeButton(QStringLiteral("استعادة نسخة كاملة"), QStringLiteral("upload"),
                                   QStringLiteral("accentOutlined"), full);
    m_restoreFullFile->setObjectName(QStringLiteral("RestoreFullFromFileButton"));
    // Set once here because render() leaves this button's text and icon alone; while busy it is
    // merely disabled.
    m_restoreFullFile->setIcon(Theme::icon(QStringLiteral("upload"), kPurple, 18));
    fullButtons->addWidget(m_createFull);
    fullButtons->addWidget(m_restoreFullFile);
    content->addLayout(fullButtons);
    m_fullHeading = new QLabel(full);
    m_fullHeading->setFont(Theme::font(14, true));
    content->addWidget(m_fullHeading);
    m_fullUnreadableText = unreadableNote(QStringLiteral("UnreadableFullBackupsText"), full);
    content->addWidget(m_fullUnreadableText);
    // The two lists of the tab differ in the function that writes the details text and in the
    // restore tooltip; the rest of BackupList is shared.
    m_fullList = new BackupList(BackupFormat::fullDetails, QStringLiteral("استعادة"), full);
    m_fullList->setObjectName(QStringLiteral("FullBackupList"));
    content->addWidget(m_fullList);
    return full;
}

// 3. Manual database backup.
QFrame *BackupTab::buildManualBackupCard()
{
    QVBoxLayout *content = nullptr;
    QFrame *manual =
        CardColumn::card(QStringLiteral("نسخ احتياطي يدوي"),
                         QStringLiteral("اضغط الزر لإنشاء نسخة احتياطية فورية على السيرفر + تحميلها على جهازك"),
                         content, QStringLiteral("database"));
    m_createDb = makeButton(QStringLiteral("نسخة قاعدة البيانات"), QStringLiteral("database"),
                            QStringLiteral("deepOrange"), manual);
    m_createDb->setObjectName(QStringLiteral("CreateDbBackupButton"));
    m_restoreDbFile = makeButton(QStringLiteral("استرجاع قاعدة البيانات من ملف على جهازي"), QStringLiteral("upload"),
                                 QStringLiteral("outlined"), manual);
    m_restoreDbFile->setObjectName(QStringLiteral("RestoreDbFromFileButton"));
    m_restoreDbFile->setIcon(Theme::icon(QStringLiteral("upload"), Theme::primary, 18));
    content->addWidget(m_createDb);
    content->addWidget(m_restoreDbFile);
    return manual;
}

// 4. The daily automatic backup.
QFrame *BackupTab::buildAutomaticBackupCard()
{
    QVBoxLayout *content = nullptr;
    QFrame *automatic =
        CardColumn::card(QStringLiteral("نسخ احتياطي تلقائي على السيرفر"),
                         QStringLiteral(
                             "سيتم إنشاء نسخة احتياطية لقاعدة البيانات يومياً على السيرفر في الوقت المحدد تلقائياً"),
                         content, QStringLiteral("clock"));
    // Relies on CardColumn::card() putting the title row, a QHBoxLayout, first in the content
    // layout. The switch and its spinner are appended to that row, so they stand beside the title.
    auto *heading = static_cast<QHBoxLayout *>(content->itemAt(0)->layout());
    m_autoSwitch = new QCheckBox(automatic);
    m_autoSwitch->setObjectName(QStringLiteral("AutoBackupSwitch"));
    m_autoSwitch->setToolTip(QStringLiteral("نسخ احتياطي تلقائي على السيرفر"));
    // Takes the switch's place until the schedule has been asked for; render() shows one of the
    // two according to m_isLoadingSchedule.
    m_scheduleSpinner = new Spinner(automatic, 20, kOrange);
    heading->addWidget(m_autoSwitch);
    heading->addWidget(m_scheduleSpinner);
    m_timeRow = new QWidget(automatic);
    auto *timeLayout = new QHBoxLayout(m_timeRow);
    timeLayout->setContentsMargins(0, 0, 0, 0);
    timeLayout->addWidget(new QLabel(QStringLiteral("وقت النسخ الاحتياطي: "), m_timeRow));
    m_timeButton = new QPushButton(m_timeRow);
    m_timeButton->setObjectName(QStringLiteral("AutoBackupTimeButton"));
    m_timeButton->setProperty("kind", "outlined");
    m_timeButton->setLayoutDirection(Qt::LeftToRight);
    timeLayout->addWidget(m_timeButton);
    timeLayout->addStretch(1);
    content->addWidget(m_timeRow);
    m_runsAlways =
        new QLabel(QStringLiteral("النسخ الاحتياطي يعمل على السيرفر 24/7 حتى لو كان التطبيق مغلقاً"), automatic);
    m_runsAlways->setWordWrap(true);
    m_runsAlways->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::success.name()));
    content->addWidget(m_runsAlways);
    return automatic;
}

// 5. Database backups on the server, or the card that says there are none.
void BackupTab::addDatabaseBackupCards(QVBoxLayout *column)
{
    QVBoxLayout *content = nullptr;
    QFrame *dbCard = CardColumn::card({}, {}, content);
    m_dbCard = dbCard;
    // The card is made with an empty title, and its heading label is looked up by object name.
    // render() writes the title with the current count into it, so the label has to exist even
    // without a title text.
    m_dbHeading = dbCard->findChild<QLabel *>(QStringLiteral("CardHeading"));
    m_dbUnreadableText = unreadableNote(QStringLiteral("UnreadableBackupsText"), dbCard);
    content->addWidget(m_dbUnreadableText);
    m_dbList = new BackupList(BackupFormat::details, QStringLiteral("استرجاع"), dbCard);
    m_dbList->setObjectName(QStringLiteral("DatabaseBackupList"));
    content->addWidget(m_dbList);
    column->addWidget(dbCard);
    // `content` is reused and from here on points into the second card, so whatever belongs to the
    // first card must be added above.
    QFrame *emptyCard = CardColumn::card({}, {}, content);
    m_dbEmptyCard = emptyCard;
    m_dbEmptyText = CardColumn::note(QStringLiteral("لا توجد نسخ احتياطية بعد"), emptyCard);
    m_dbEmptyText->setObjectName(QStringLiteral("NoBackupsText"));
    m_dbEmptyText->setAlignment(Qt::AlignCenter);
    content->addWidget(m_dbEmptyText);
    column->addWidget(emptyCard);
}

void BackupTab::connectActions()
{
    connect(m_createFull, &QPushButton::clicked, this, [this] { createFullBackup(); });
    connect(m_restoreFullFile, &QPushButton::clicked, this, [this] { restoreFullFromFile(); });
    connect(m_createDb, &QPushButton::clicked, this, [this] { createDbBackupAndDownload(); });
    connect(m_restoreDbFile, &QPushButton::clicked, this, [this] { restoreFromFile(); });
    // This listens to clicked and not to toggled: render() calls setChecked(), which emits toggled
    // but not clicked. With toggled, drawing a loaded schedule would save it straight back to the
    // server.
    connect(m_autoSwitch, &QCheckBox::clicked, this, [this](bool on) { setAutoBackupEnabled(on); });
    connect(m_timeButton, &QPushButton::clicked, this, [this] { pickTime(); });
    connect(m_dbList, &BackupList::actionTriggered, this, [this](const BackupEntry &entry, BackupList::Action action) {
        // The last branch takes whatever is neither download nor restore, which is Delete today.
        // An action added to the enum needs its own branch here and in the other list's handler,
        // or it would open the delete question.
        if (action == BackupList::Download)
            downloadBackup(entry.name);
        else if (action == BackupList::Restore)
            confirmRestoreDb(entry.name);
        else
            confirmDeleteBackup(entry.name);
    });
    connect(m_fullList, &BackupList::actionTriggered, this,
            [this](const BackupEntry &entry, BackupList::Action action) {
                if (action == BackupList::Download)
                    downloadFullBackup(entry.name);
                else if (action == BackupList::Restore)
                    confirmFullRestore(entry.name);
                else
                    confirmDeleteFullBackup(entry.name);
            });
}

// Writes the whole state of the members into the widgets. It reads no widget state except the
// lists' entries, so it can be called after any change and as often as needed.
void BackupTab::render()
{
    m_stack->setCurrentIndex(m_isLoading ? 0 : 1);
    const QString busyText = QStringLiteral("جاري...");
    m_createFull->setText(m_isBusy ? busyText : QStringLiteral("نسخة كاملة"));
    m_createFull->setIcon(
        Theme::icon(m_isBusy ? QStringLiteral("loader-circle") : QStringLiteral("archive"), Theme::white, 18));
    m_createDb->setText(m_isBusy ? busyText : QStringLiteral("نسخة قاعدة البيانات"));
    m_createDb->setIcon(
        Theme::icon(m_isBusy ? QStringLiteral("loader-circle") : QStringLiteral("database"), Theme::white, 18));
    // One busy flag covers all four buttons, so creating a backup and restoring one cannot be
    // started together from here.
    for (QPushButton *button : {m_createFull, m_restoreFullFile, m_createDb, m_restoreDbFile})
        button->setEnabled(!m_isBusy);
    // Restores and deletes replace or remove what the lists show: none starts while one runs.
    m_fullList->setEnabled(!m_isBusy && m_deleting == 0);
    m_dbList->setEnabled(!m_isBusy && m_deleting == 0);

    // The heading also stands when the server listed full backups of which none could be read, so
    // that the note below it has a title. The list itself needs at least one readable entry.
    m_fullHeading->setVisible(!m_fullBackups.isEmpty() || m_fullUnreadable > 0);
    m_fullList->setVisible(!m_fullBackups.isEmpty());
    m_fullUnreadableText->setVisible(m_fullUnreadable > 0);
    m_fullUnreadableText->setText(unreadableSentence(m_fullUnreadable));
    m_fullHeading->setText(QStringLiteral("النسخ الكاملة المحفوظة على السيرفر (")
                           + QString::number(m_fullBackups.size()) + QStringLiteral(")"));
    // The entries are handed over only when they differ, so a render() for another reason, such as
    // a busy change, does not refill the model or compute the height again.
    if (m_fullList->entries() != m_fullBackups) m_fullList->setEntries(m_fullBackups);

    m_autoSwitch->setVisible(!m_isLoadingSchedule);
    m_scheduleSpinner->setVisible(m_isLoadingSchedule);
    m_autoSwitch->setChecked(m_autoBackupEnabled);
    m_timeRow->setVisible(m_autoBackupEnabled);
    m_runsAlways->setVisible(m_autoBackupEnabled);
    m_timeButton->setText(m_autoBackupTime.toString(QStringLiteral("HH:mm")));

    // A listing whose every entry is unreadable is no empty one: its card says so.
    const bool noDbBackups = m_databaseBackups.isEmpty() && m_dbUnreadable == 0;
    // One of the two cards is visible at a time. With 0 readable and 2 unreadable entries the
    // first one shows: its heading counts 0, the list is hidden and the note speaks of the two.
    m_dbCard->setVisible(!noDbBackups);
    m_dbEmptyCard->setVisible(noDbBackups);
    m_dbList->setVisible(!m_databaseBackups.isEmpty());
    m_dbUnreadableText->setVisible(m_dbUnreadable > 0);
    m_dbUnreadableText->setText(unreadableSentence(m_dbUnreadable));
    m_dbHeading->setText(QStringLiteral("نسخ احتياطية لقاعدة البيانات (") + QString::number(m_databaseBackups.size())
                         + QStringLiteral(")"));
    if (m_dbList->entries() != m_databaseBackups) m_dbList->setEntries(m_databaseBackups);
}

// Used as the busy callback of the create and restore actions. Drawing at once is what disables
// the buttons and lists before the user can click again.
void BackupTab::setBusy(bool busy)
{
    m_isBusy = busy;
    render();
}

// ---- loading ----

QCoro::Task<void> BackupTab::loadBackups()
{
    // The tab may be closed while the request is under way, and the coroutine then resumes with a
    // dangling `this`. The pointer turns null in that case, so it is checked after each wait
    // before a member is touched.
    QPointer<BackupTab> self(this);
    // Replaces the whole column with the spinner page, also when the list is read again after a
    // backup, a restore or a delete.
    m_isLoading = true;
    render();
    // The old list stays; a failed load shows nothing.
    std::function<QCoro::Task<void>()> load = [self]() -> QCoro::Task<void> {
        BackupListing listing = co_await BackupProvider::listBackups();
        if (!self) co_return;
        self->m_databaseBackups = std::move(listing.entries);
        self->m_dbUnreadable = listing.unreadable;
    };
    co_await QuietLoad::run(std::move(load));
    if (!self) co_return;
    // Done outside the load function so that it also happens after a failed request; inside it, a
    // failure would leave the spinner page up for good.
    m_isLoading = false;
    render();
}

// Unlike loadBackups() this shows no spinner page; the list changes in place. render() sits inside
// the load function because after a failure nothing has changed and nothing needs drawing.
QCoro::Task<void> BackupTab::loadFullBackups()
{
    QPointer<BackupTab> self(this);
    std::function<QCoro::Task<void>()> load = [self]() -> QCoro::Task<void> {
        BackupListing listing = co_await BackupProvider::listFullBackups();
        if (!self) co_return;
        self->m_fullBackups = std::move(listing.entries);
        self->m_fullUnreadable = listing.unreadable;
        self->render();
    };
    co_await QuietLoad::run(std::move(load));
}

QCoro::Task<void> BackupTab::loadAutoBackupSettings()
{
    QPointer<BackupTab> self(this);
    std::function<QCoro::Task<void>()> load = [self]() -> QCoro::Task<void> {
        const BackupSchedule schedule = co_await BackupProvider::getBackupSchedule();
        if (!self) co_return;
        self->m_autoBackupEnabled = schedule.enabled;
        // The server keeps the time as separate hour and minute; hour 3 and minute 30 become 03:30
        // on the button.
        self->m_autoBackupTime = QTime(schedule.hour, schedule.minute);
    };
    co_await QuietLoad::run(std::move(load));
    if (!self) co_return;
    // Cleared after a failure as well, so the switch replaces its spinner either way and then
    // shows the values the members already had.
    m_isLoadingSchedule = false;
    render();
}

// ---- schedule ----

void BackupTab::setAutoBackupEnabled(bool enabled)
{
    // The member is set before saving because saveAutoBackupSettings() takes its values from the
    // members. render() shows or hides the time row at once, without waiting for the server.
    m_autoBackupEnabled = enabled;
    render();
    saveAutoBackupSettings();
}

void BackupTab::setAutoBackupTime(QTime time)
{
    // pickTime() passes an invalid time when its editor is already gone; such a time changes
    // nothing and saves nothing.
    if (!time.isValid()) return;
    // Drops seconds, since the schedule holds just hour and minute: 03:30:45 is kept as 03:30.
    m_autoBackupTime = QTime(time.hour(), time.minute());
    render();
    saveAutoBackupSettings();
}

QCoro::Task<void> BackupTab::pickTime()
{
    QPointer<BackupTab> self(this);
    auto *dialog = new AppDialog(this);
    dialog->setHeading(QStringLiteral("وقت النسخ الاحتياطي"), QStringLiteral("clock"), kOrange);
    auto *editor = new QTimeEdit(dialog);
    editor->setObjectName(QStringLiteral("AutoBackupTimeEdit"));
    // Written and typed with Western digits, as the button writes the time: under the
    // program's Egyptian locale the box wrote Arabic-Indic ones and took no typed digit.
    editor->setLocale(QLocale::c());
    editor->setLayoutDirection(Qt::LeftToRight);
    editor->setDisplayFormat(QStringLiteral("HH:mm"));
    editor->setTime(m_autoBackupTime);
    editor->setAlignment(Qt::AlignCenter);
    // Room for five digits and signs as the current font draws them, plus 64 pixels for what
    // surrounds the text.
    editor->setMinimumWidth(editor->fontMetrics().horizontalAdvance(QStringLiteral("00:00")) + 64);
    dialog->contentLayout()->addWidget(editor);
    QPushButton *cancel = dialog->addAction(QStringLiteral("إلغاء"));
    QPushButton *ok = dialog->addAction(QStringLiteral("موافق"), QStringLiteral("primary"));
    ok->setDefault(true);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    // Typing starts with the hour: "0330" gives 03:30.
    QTimer::singleShot(0, editor, [editor] {
        // Runs from the event loop, after the dialog has been asked to open, so that opening does
        // not move the focus away again. The editor is the timer's context object: if it is
        // destroyed first, the call is dropped.
        editor->setFocus();
        editor->setSelectedSection(QDateTimeEdit::HourSection);
    });
    // The editor belongs to the dialog and may be destroyed with it by the time the wait ends, so
    // it is held through a pointer that turns null.
    QPointer<QTimeEdit> chosen(editor);
    const int result = co_await AppDialog::openAndWait(dialog);
    const QTime time = chosen ? chosen->time() : QTime();
    // Both conditions count: the tab may have been closed with the dialog still open, and closing
    // the dialog in any way but "موافق" keeps the old time.
    if (!self || result != QDialog::Accepted) co_return;
    setAutoBackupTime(time);
}

QCoro::Task<void> BackupTab::saveAutoBackupSettings()
{
    // Copies of the values at the moment of the call. The request and the success text agree with
    // each other even if the user changes the switch or the time again while the save is running.
    const bool enabled = m_autoBackupEnabled;
    const QTime time = m_autoBackupTime;
    ActionRunner::Options options{.successText = enabled
                                                     ? QStringLiteral("تم تفعيل النسخ الاحتياطي التلقائي على السيرفر")
                                                     : QStringLiteral("تم تعطيل النسخ الاحتياطي التلقائي"),
                                  .failurePrefix = QStringLiteral("خطأ في حفظ الجدولة: ")};
    ActionRunner::Work work = [enabled, time]() -> QCoro::Task<std::optional<QString>> {
        const BackupSchedule schedule{.enabled = enabled, .hour = time.hour(), .minute = time.minute()};
        co_await BackupProvider::saveBackupSchedule(schedule);
        co_return std::nullopt;
    };
    co_await ActionRunner::run(this, std::move(options), std::move(work));
}

// ---- shared steps ----

QCoro::Task<bool> BackupTab::ask(QString title, QString iconName, QColor iconColor, QString message,
                                 QString confirmText, QString kind)
{
    // The texts arrive by value because this is a coroutine: its frame keeps its own parameters
    // over the wait, while a reference could point to a temporary of the caller that is gone by
    // then.
    auto *dialog = new ConfirmDialog(this, title, message, confirmText, QStringLiteral("إلغاء"), false);
    dialog->setHeading(title, iconName, iconColor);
    dialog->confirmButton()->setProperty("kind", kind);
    // A style sheet does not react by itself to a dynamic property changed after the button was
    // styled; repolishing makes the new kind visible.
    Theme::repolish(dialog->confirmButton());
    // No member is used after the wait, so the tab is not checked here. Callers hold their own
    // pointer and must check it together with the answer.
    const int result = co_await AppDialog::openAndWait(dialog);
    co_return result == QDialog::Accepted;
}

// Returns true when the file was written, and false when the user keeps an existing file or the
// tab is gone by the time of the answer. Errors are thrown, so it has to run inside an
// ActionRunner work.
QCoro::Task<bool> BackupTab::downloadInto(QString name, Kind kind, QString folder)
{
    // The name becomes a file name in the chosen folder: it may not lead out of it.
    if (!BackupFormat::isSafeName(name)) throw ApiException(kDownloadFailed);
    // A full backup's name carries no ending and gets one here, "x" becoming "x.tar.gz"; a
    // database backup's name is used as it stands. downloadAs() builds the same name for its
    // message, so the two must change together.
    const QString fileName = kind == Kind::Full ? name + QStringLiteral(".tar.gz") : name;
    const QString path = folder + QLatin1Char('/') + fileName;
    QPointer<BackupTab> self(this);
    // Asked before the download starts, so that a refusal costs no transfer.
    if (QFileInfo::exists(path)) {
        QCoro::Task<bool> replaceAnswer = ask(QStringLiteral("الملف موجود"), QStringLiteral("triangle-alert"), kOrange,
                                              QStringLiteral("يوجد ملف بهذا الاسم في المجلد المختار:\n") + fileName
                                                  + QStringLiteral("\n\nهل تريد استبداله؟"),
                                              QStringLiteral("استبدال"), QStringLiteral("danger"));
        const bool replace = co_await std::move(replaceAnswer);
        if (!replace || !self) co_return false;
    }
    QCoro::Task<QByteArray> download = BackupProvider::downloadBackup(name, kind == Kind::Full, kDownloadFailed);
    // From here on the code works with locals alone, so the tab need not be checked again: a
    // download that outlives the tab is still written to the folder.
    const QByteArray bytes = co_await std::move(download);
    // Written whole or not at all: a broken write leaves any earlier file as it was.
    QSaveFile file(path);
    // The steps stop at the first failure, and a write shorter than the data counts as one.
    // Without a successful commit() the temporary file is discarded when `file` goes out of scope.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw AppException(file.errorString());
    co_return true;
}

// The common path of the four restores, from a server backup or a local file, database or full.
// `restore` makes the request; `kind` decides how long the success message stays. Callers have
// already asked for confirmation.
QCoro::Task<void> BackupTab::runRestore(Kind kind, std::function<QCoro::Task<RestoreAnswer>()> restore)
{
    // Lives in this coroutine's frame and is filled by the work through a reference. That holds
    // because run() is awaited below before the frame ends.
    RestoreAnswer answer;
    ActionRunner::Options options{.busy = [this](bool busy) { setBusy(busy); }, .failurePrefix = kErrorPrefix};
    ActionRunner::Work work = [restore = std::move(restore), reloadStores = m_reloadStores,
                               &answer]() -> QCoro::Task<std::optional<QString>> {
        // The work uses no member of the tab: it carries its own copies of the request and of the
        // reload function. The stores are therefore reloaded even if the tab is closed during a
        // long restore. When the request throws, the reload is skipped.
        answer = co_await restore();
        // The server's data was replaced: every store reads it again, so that no screen
        // writes an old list back.
        if (reloadStores) reloadStores();
        co_return std::nullopt;
    };
    const ActionRunner::Outcome outcome = co_await ActionRunner::run(this, std::move(options), std::move(work));
    // The tab no longer exists, so neither a message nor a reload may touch it.
    if (outcome == ActionRunner::Outcome::Gone) co_return;
    if (outcome == ActionRunner::Outcome::Done) {
        // A restore answered 200 is done; without a message of its own the tab says so itself.
        if (kind == Kind::Full)
            SnackBar::success(this, answer.message.value_or(kRestored), SnackBar::longDurationMs);
        else
            SnackBar::success(this, answer.message.value_or(kRestored));
    }
    // A restore keeps a backup of what it replaced, and a full one brings back the backups
    // it holds: both lists are read again (also after a failure, which may have come late).
    loadBackups();
    // Both loads are started without waiting for each other or for their end, so the restore
    // itself is finished here while the lists are still being read.
    loadFullBackups();
}

QCoro::Task<void> BackupTab::deleteBackup(Kind kind, QString name)
{
    ActionRunner::Options options{.busy =
                                      [this](bool busy) {
                                          // A count and not a flag, since deletes may overlap. Two
                                          // of them take it 0, 1, 2, 1, 0, and render() enables
                                          // the lists again when the last one has ended; a flag
                                          // would be cleared by the first.
                                          m_deleting += busy ? 1 : -1;
                                          render();
                                      },
                                  .failurePrefix = kErrorPrefix};
    ActionRunner::Work work = [kind, name]() -> QCoro::Task<std::optional<QString>> {
        // The conditional calls just one of the two functions, so a single request is sent. `name`
        // was captured by value and outlives the caller's text.
        QCoro::Task<void> removal =
            kind == Kind::Full ? BackupProvider::deleteFullBackup(name) : BackupProvider::deleteBackup(name);
        co_await std::move(removal);
        co_return std::nullopt;
    };
    // A failed delete goes on to the reload too, so the list shows what the server still holds.
    // Just the list of this kind is read.
    if (co_await ActionRunner::run(this, std::move(options), std::move(work)) == ActionRunner::Outcome::Gone) co_return;
    if (kind == Kind::Full)
        co_await loadFullBackups();
    else
        co_await loadBackups();
}

// ---- database backups ----

QCoro::Task<void> BackupTab::createDbBackupAndDownload()
{
    if (m_isBusy) co_return;
    // The folder is chosen before anything is made, so cancelling here leaves no new backup on the
    // server.
    const QString folder = FilePickers::folder(this, QStringLiteral("اختر مجلد حفظ النسخة الاحتياطية"));
    if (folder.isEmpty()) co_return;
    QPointer<BackupTab> self(this);
    ActionRunner::Options options{.busy = [this](bool busy) { setBusy(busy); }, .failurePrefix = kErrorPrefix};
    ActionRunner::Work work = [self, folder]() -> QCoro::Task<std::optional<QString>> {
        const DatabaseBackupMade made = co_await BackupProvider::createDbBackup();
        const QString name = made.file;
        // The backup already exists on the server at this point; if the tab has gone meanwhile,
        // just the download is left out.
        if (!self) co_return std::nullopt;
        const bool written = co_await self->downloadInto(name, Kind::Database, folder);
        if (!self) co_return std::nullopt;
        // `written` is false when the user refused to replace a file of the same name. The success
        // message is then left out, but the new backup is on the server and the list is still read
        // again.
        if (written) SnackBar::success(self, QStringLiteral("تم إنشاء النسخة وتحميلها في: ") + leftToRight(folder));
        // Awaited inside the work, so the tab stays busy until the list shows the new backup.
        co_await self->loadBackups();
        co_return std::nullopt;
    };
    co_await ActionRunner::run(this, std::move(options), std::move(work));
}

// No coroutine itself: it hands on the task of downloadAs(), which keeps the name in its own
// frame.
QCoro::Task<void> BackupTab::downloadBackup(QString name)
{
    return downloadAs(std::move(name), Kind::Database);
}

// Passes no busy callback, so buttons and lists stay usable while a file is fetched: a download
// changes nothing on the server.
QCoro::Task<void> BackupTab::downloadAs(QString name, Kind kind)
{
    const QString folder = FilePickers::folder(this, QStringLiteral("اختر مجلد الحفظ"));
    if (folder.isEmpty()) co_return;
    bool written = false;
    ActionRunner::Options options{.failurePrefix = kErrorPrefix};
    // `written` is a local of the awaiting coroutine, filled by reference. It tells a finished
    // file from a refused replacement, as both end without an exception.
    ActionRunner::Work work = [this, name, kind, folder, &written]() -> QCoro::Task<std::optional<QString>> {
        written = co_await downloadInto(name, kind, folder);
        co_return std::nullopt;
    };
    // The outcome is tested first: Gone and failed runs leave before anything of the tab is used,
    // and a refused replacement ends without a message.
    if (co_await ActionRunner::run(this, std::move(options), std::move(work)) != ActionRunner::Outcome::Done
        || !written)
        co_return;
    // The name as downloadInto() wrote it, so that the message gives the real path: "x" of a full
    // backup shows as "x.tar.gz".
    const QString file = name + (kind == Kind::Full ? QStringLiteral(".tar.gz") : QString());
    SnackBar::success(this, QStringLiteral("تم الحفظ في: ") + leftToRight(folder + QLatin1Char('/') + file));
}

QCoro::Task<void> BackupTab::confirmRestoreDb(QString name)
{
    if (m_isBusy) co_return;
    QPointer<BackupTab> self(this);
    QCoro::Task<bool> confirmedAnswer =
        ask(QStringLiteral("تأكيد الاسترجاع"), QStringLiteral("triangle-alert"), kOrange,
            QStringLiteral("سيتم استرجاع قاعدة البيانات من:\n") + name
                + QStringLiteral("\n\nسيتم استبدال جميع البيانات الحالية. هل أنت متأكد؟"),
            QStringLiteral("نعم، استرجاع"), QStringLiteral("deepOrange"));
    const bool confirmed = co_await std::move(confirmedAnswer);
    // Busy is checked a second time because other work may have begun while the question was open.
    // Without it, two operations could replace the database at once.
    if (!confirmed || !self || m_isBusy) co_return;
    // The request is wrapped in a function and not started here: runRestore() calls it once the
    // tab is marked busy. The name is copied into it because the call comes later.
    QCoro::Task<void> restore = runRestore(Kind::Database, [name] { return BackupProvider::restoreDbBackup(name); });
    co_await std::move(restore);
}

QCoro::Task<void> BackupTab::restoreFromFile()
{
    if (m_isBusy) co_return;
    const QString path =
        FilePickers::openFile(this, QStringLiteral("اختر ملف قاعدة البيانات"), QStringLiteral("SQL (*.sql)"));
    // An empty path means that the file dialog was cancelled.
    if (path.isEmpty()) co_return;
    QPointer<BackupTab> self(this);
    QCoro::Task<bool> confirmedAnswer =
        ask(QStringLiteral("تأكيد استرجاع قاعدة البيانات"), QStringLiteral("triangle-alert"), kOrange,
            QStringLiteral(
                "سيتم استبدال جميع البيانات الحالية بالبيانات الموجودة في الملف. هذا الإجراء لا يمكن التراجع عنه.\n\n")
                + kSure,
            QStringLiteral("نعم، استرجاع"), QStringLiteral("deepOrange"));
    const bool confirmed = co_await std::move(confirmedAnswer);
    if (!confirmed || !self || m_isBusy) co_return;
    QCoro::Task<void> restore = runRestore(Kind::Database, [path]() -> QCoro::Task<RestoreAnswer> {
        // Read inside the work, after the confirmation, so that a file that cannot be opened is
        // reported like a failed request, and no data is sent to the server in that case.
        const QByteArray bytes = readWholeFile(path);
        co_return co_await BackupProvider::restoreDbFromFile(bytes);
    });
    co_await std::move(restore);
}

QCoro::Task<void> BackupTab::confirmDeleteBackup(QString name)
{
    QPointer<BackupTab> self(this);
    QCoro::Task<bool> confirmedAnswer = ask(QStringLiteral("تأكيد الحذف"), QStringLiteral("trash-2"), Theme::error,
                                            QStringLiteral("هل أنت متأكد من حذف:\n") + name + QStringLiteral("؟"),
                                            QStringLiteral("نعم، احذف"), QStringLiteral("danger"));
    const bool confirmed = co_await std::move(confirmedAnswer);
    // The tab is checked before deleteBackup() is called, as that call uses its members from the
    // first line.
    if (!confirmed || !self) co_return;
    co_await deleteBackup(Kind::Database, name);
}

// ---- full backups ----

QCoro::Task<void> BackupTab::createFullBackup()
{
    if (m_isBusy) co_return;
    QPointer<BackupTab> self(this);
    QCoro::Task<bool> confirmedAnswer =
        ask(QStringLiteral("إنشاء نسخة كاملة"), QStringLiteral("archive"), kPurple,
            QStringLiteral("سيتم نسخ:\n• قاعدة البيانات كاملة\n• ملفات السيرفر\n• ملف ")
                + leftToRight(QStringLiteral(".env")) + QStringLiteral("\n• الإعدادات\n\nهل تريد المتابعة؟"),
            QStringLiteral("نعم، أنشئ النسخة"), QStringLiteral("accent"));
    const bool confirmed = co_await std::move(confirmedAnswer);
    // The question may have stayed open for a while: the tab can be gone or busy with other work
    // by now, and either one ends the action here.
    if (!confirmed || !self || m_isBusy) co_return;
    ActionRunner::Options options{.busy = [this](bool busy) { setBusy(busy); }, .failurePrefix = kErrorPrefix};
    ActionRunner::Work work = [self]() -> QCoro::Task<std::optional<QString>> {
        const FullBackupMade made = co_await BackupProvider::createFullBackup();
        if (!self) co_return std::nullopt;
        // Size and path are left-to-right texts in an Arabic sentence, so each gets its own mark;
        // one mark at the start of the message would not cover both.
        SnackBar::success(self, QStringLiteral("تم إنشاء النسخة الكاملة بنجاح\nالحجم: ")
                                    + leftToRight(BackupFormat::size(made.size)) + QStringLiteral("\nالمسار: ")
                                    + leftToRight(made.path));
        // Part of the work, so the buttons stay disabled until the list has been read again. The
        // success message is already up by then.
        co_await self->loadFullBackups();
        co_return std::nullopt;
    };
    co_await ActionRunner::run(this, std::move(options), std::move(work));
}

QCoro::Task<void> BackupTab::downloadFullBackup(QString name)
{
    return downloadAs(std::move(name), Kind::Full);
}

QCoro::Task<void> BackupTab::confirmFullRestore(QString name)
{
    if (m_isBusy) co_return;
    QPointer<BackupTab> self(this);
    QCoro::Task<bool> confirmedAnswer =
        ask(QStringLiteral("تأكيد الاستعادة الكاملة"), QStringLiteral("triangle-alert"), Theme::error,
            QStringLiteral("سيتم استبدال:\n• قاعدة البيانات كاملة\n• جميع ملفات السيرفر\n• الإعدادات\n\nمن النسخة:\n")
                + name + QStringLiteral("\n\n") + kServerRestarts + QStringLiteral("\n\n") + kSure,
            QStringLiteral("نعم، استعادة كاملة"), QStringLiteral("danger"));
    const bool confirmed = co_await std::move(confirmedAnswer);
    // The same second check as for a database restore; here it also keeps a server restart from
    // cutting into other work that began during the question.
    if (!confirmed || !self || m_isBusy) co_return;
    // Names a backup that the server already holds, so no file is sent; restoreFullFromFile()
    // uploads one instead.
    QCoro::Task<void> restore = runRestore(Kind::Full, [name] { return BackupProvider::restoreFullBackup(name); });
    co_await std::move(restore);
}

QCoro::Task<void> BackupTab::restoreFullFromFile()
{
    if (m_isBusy) co_return;
    const QString path = FilePickers::openFile(this, QStringLiteral("اختر ملف النسخة الكاملة"),
                                               QStringLiteral("Archive (*.tar.gz *.tgz)"));
    if (path.isEmpty()) co_return;
    QPointer<BackupTab> self(this);
    QCoro::Task<bool> confirmedAnswer =
        ask(QStringLiteral("تأكيد الاستعادة الكاملة"), QStringLiteral("triangle-alert"), Theme::error,
            QStringLiteral("سيتم استبدال جميع البيانات والملفات بالنسخة المرفوعة.\n\n") + kServerRestarts
                + QStringLiteral("\n\n") + kSure,
            QStringLiteral("نعم، استعادة"), QStringLiteral("danger"));
    const bool confirmed = co_await std::move(confirmedAnswer);
    if (!confirmed || !self || m_isBusy) co_return;
    QCoro::Task<void> restore = runRestore(Kind::Full, [path]() -> QCoro::Task<RestoreAnswer> {
        // The whole archive is held in memory while it is uploaded. An open error thrown here
        // reaches the user with the common error prefix, before any request is made.
        const QByteArray bytes = readWholeFile(path);
        co_return co_await BackupProvider::restoreFullBackupUpload(bytes);
    });
    co_await std::move(restore);
}

QCoro::Task<void> BackupTab::confirmDeleteFullBackup(QString name)
{
    QPointer<BackupTab> self(this);
    QCoro::Task<bool> confirmedAnswer =
        ask(QStringLiteral("تأكيد الحذف"), QStringLiteral("trash-2"), Theme::error,
            QStringLiteral("هل أنت متأكد من حذف النسخة الكاملة:\n") + name + QStringLiteral("؟"),
            QStringLiteral("نعم، احذف"), QStringLiteral("danger"));
    const bool confirmed = co_await std::move(confirmedAnswer);
    if (!confirmed || !self) co_return;
    // The kind selects both the server call and the list that is read again afterwards; the
    // database backups stay as they are shown.
    co_await deleteBackup(Kind::Full, name);
}
