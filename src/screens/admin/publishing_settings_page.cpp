/*
 * Shows the program's settings as five tabs: company profile and login, server, clearing all data,
 * chart of accounts and backups. The company tab is built once. Its four text rows sit in m_lines
 * and are addressed by position; fillFromStores copies the stores' values into them and
 * saveSettings writes them back. showTab makes the server and backup pages when their tab is
 * chosen and drops them when it is left, while the chart page replaces a placeholder on first
 * showing. Slow work runs as coroutines through ActionRunner, and since a page or store can vanish
 * during a wait, saveSettings holds both through QPointer and asks again after its waits.
 */
#include "screens/admin/publishing_settings_page.h"

#include "providers/app_settings_provider.h"
#include "providers/backup_provider.h"
#include "providers/server_provider.h"
#include "providers/settings_provider.h"
#include "providers/user_provider.h"
#include "screens/admin/backup_tab.h"
#include "screens/admin/server_settings_tab.h"
#include "services/error_text.h"
#include "widgets/app_dialog.h"
#include "widgets/file_pickers.h"
#include "widgets/kit/action_runner.h"
#include "widgets/kit/card_column.h"
#include "widgets/kit/form_field.h"
#include "widgets/kit/progress_card.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"
#include "widgets/theme.h"

#include <array>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSlider>
#include <QTabWidget>
#include <QTextOption>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The word the user must type before all data is cleared. The dialog shows it as the field's
// placeholder and compares the typed text with it; the prompt and the error message spell it out
// separately, so a change here must be made there too.
const QString kClearWord = QStringLiteral("مسح");
// Shown twice, on the tab's card and again in the confirming dialog, so both warnings name the
// same data. It is text only: what is really deleted is decided by BackupProvider::clearAllData.
const QStringList kClearedKinds = {
    QStringLiteral("• بيانات العملاء والموردين"),    QStringLiteral("• حسابات العملاء والموردين"),
    QStringLiteral("• الكتب والتصنيفات من المخزن"),  QStringLiteral("• فواتير المبيعات والمشتريات"),
    QStringLiteral("• مرتجعات المبيعات والمشتريات"), QStringLiteral("• عروض الأسعار وكشوف التعبئة"),
    QStringLiteral("• جميع الموظفين وشئونهم"),       QStringLiteral("• معاملات البنك والخزينة"),
};

// A failure as the company tab shows it: without the client's "Exception: " marks.
std::function<void(const QString &)> withoutMarks(QWidget *page)
{
    // The lambda takes its text by value because QString::remove edits the string in place.
    // "Exception: no connection" is shown as "no connection"; a text without the mark passes
    // unchanged.
    return [page](QString text) { SnackBar::error(page, text.remove(QStringLiteral("Exception: "))); };
}

// A page that holds one widget and can have it replaced.
QWidget *slot(QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    return holder;
}

// Empties the holder and puts `content` in its place; a null `content` just leaves it empty. The
// holder must come from slot(), since its layout is used without a check. Adding the widget to the
// layout also makes it a child of the holder, which then owns it, so callers may pass widgets made
// without a parent.
void fillSlot(QWidget *holder, QWidget *content)
{
    QLayout *layout = holder->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        // takeAt hands over the layout item but not the widget, so the two are freed separately.
        // The widget goes through deleteLater, which waits for the event loop, so a page can be
        // replaced while one of its own signals is still being handled.
        if (QWidget *old = item->widget()) old->deleteLater();
        delete item;
    }
    if (content) {
        layout->addWidget(content);
        content->show();
    }
}

QLabel *redListBox(const QString &text, QWidget *parent)
{
    auto *box = new QLabel(text, parent);
    box->setWordWrap(true);
    box->setProperty("role", "errorBox");
    box->setStyleSheet(QStringLiteral("border: 1px solid %1; border-radius: 8px; padding: 10px; color: %2;")
                           .arg(Theme::error.name(), Theme::errorDark.name()));
    return box;
}

// A text field of the company tab that shows `maxLines` lines and scrolls, or grows with its
// text when there is no limit.
class CompanyTextField : public QPlainTextEdit
{
public:
    // An empty `maxLines` means no limit: the field's height then follows its line count. With a
    // number the height stays at that many lines and longer text scrolls.
    CompanyTextField(std::optional<int> maxLines, QWidget *parent) : QPlainTextEdit(parent), m_maxLines(maxLines)
    {
        // Tab moves on to the next control instead of writing a tab character into the company's
        // text.
        setTabChangesFocus(true);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // Lines start at the right edge, as the screen reads.
        QTextOption option = document()->defaultTextOption();
        option.setTextDirection(Qt::RightToLeft);
        // In right-to-left text Qt swaps left and right alignment. AlignAbsolute turns the swap
        // off, so AlignRight really means the right edge.
        option.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        document()->setDefaultTextOption(option);
        connect(this, &QPlainTextEdit::textChanged, this, &CompanyTextField::fit);
        fit();
    }

private:
    // Sets the height from the number of lines plus the document's margins, the frame and a little
    // spare room. With a limit of 2, a line spacing of 20, a margin of 4 and a frame of 1 that
    // gives 2*20 + 2*4 + 2*1 + 8 = 58 pixels. An empty unlimited field still counts as one line.
    void fit()
    {
        const int lines = m_maxLines ? *m_maxLines : qMax(1, document()->lineCount());
        const int lineHeight = fontMetrics().lineSpacing();
        setFixedHeight(lines * lineHeight + 2 * int(document()->documentMargin()) + 2 * frameWidth() + 8);
    }
    std::optional<int> m_maxLines;
};
} // namespace

// Builds the tabs first, then fills them: fillFromStores, renderLogo and renderSaving all use
// widgets that the build methods create. The order of the addTab calls must agree with the tab
// indexes and the icon list in showTab.
PublishingSettingsPage::PublishingSettingsPage(Setup setup, QWidget *parent)
    : ScreenFrame(QStringLiteral("الإعدادات"), Variant::Standard, parent), m_setup(std::move(setup))
{
    setObjectName(QStringLiteral("PublishingSettingsPage"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("SettingsTabs"));
    m_tabs->setDocumentMode(true);
    m_tabs->setUsesScrollButtons(false);
    const QColor tabIcon = Theme::onSurfaceMuted;
    m_tabs->addTab(buildCompanyTab(), Theme::icon(QStringLiteral("building-2"), tabIcon, 20),
                   QStringLiteral("بيانات الشركة"));
    // The server, chart and backup tabs get an empty holder rather than their page, so the page
    // can be made, swapped or removed later without the tab itself changing its place.
    m_serverSlot = slot(m_tabs);
    m_tabs->addTab(m_serverSlot, Theme::icon(QStringLiteral("server"), tabIcon, 20), QStringLiteral("إعداد السيرفر"));
    m_tabs->addTab(buildClearDataTab(), Theme::icon(QStringLiteral("trash-2"), tabIcon, 20),
                   QStringLiteral("مسح بيانات البرنامج"));
    m_chartSlot = slot(m_tabs);
    auto *placeholder = new QLabel(QStringLiteral("دليل الحسابات"), m_chartSlot);
    placeholder->setObjectName(QStringLiteral("ChartOfAccountsPlaceholder"));
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setProperty("role", "muted");
    fillSlot(m_chartSlot, placeholder);
    m_tabs->addTab(m_chartSlot, Theme::icon(QStringLiteral("notebook-text"), tabIcon, 20),
                   QStringLiteral("دليل الحسابات"));
    m_backupSlot = slot(m_tabs);
    m_tabs->addTab(m_backupSlot, Theme::icon(QStringLiteral("database"), tabIcon, 20),
                   QStringLiteral("النسخ الاحتياطي"));
    setBody(m_tabs);
    // Connected only after all five tabs exist, because showTab fills the slots made above. The
    // signal QTabWidget sent for its first tab was therefore missed, and the direct call below
    // marks that tab instead.
    connect(m_tabs, &QTabWidget::currentChanged, this, &PublishingSettingsPage::showTab);
    showTab(CompanyTab);

    fillFromStores();
    AppSettingsProvider *identity = m_setup.identity;
    // Only the preview follows the store; the fields keep what the user typed.
    connect(identity, &AppSettingsProvider::changed, this, &PublishingSettingsPage::renderLogo);
    // Must come after fillFromStores, which sets m_currentLogoPath; the reset button's visibility
    // depends on it.
    renderLogo();
    renderSaving();
    // The saved server addresses are read for the client; nothing here waits for them.
    QTimer::singleShot(0, this, [] { ServerProvider::loadSavedServers(); });
    // The first field takes the keyboard once the screen is up.
    QPointer<QPlainTextEdit> first(m_lines.first().field);
    // The field is held through a QPointer because the timer fires on a later turn of the event
    // loop, when the field may already be gone.
    QTimer::singleShot(0, this, [first] {
        if (first) first->setFocus();
    });
}

// Replaces whatever the chart tab holds, the placeholder included. Once a real page is set,
// showTab no longer finds the placeholder's object name and does not call the factory again.
void PublishingSettingsPage::setChartOfAccountsTab(QWidget *tab)
{
    fillSlot(m_chartSlot, tab);
}

// A slot holds at most one widget, so the first layout item is the page. Null when the slot was
// emptied.
QWidget *PublishingSettingsPage::chartOfAccountsTab() const
{
    QLayoutItem *item = m_chartSlot->layout()->itemAt(0);
    return item ? item->widget() : nullptr;
}

// Runs on each change of tab and once from the constructor. Besides recolouring the icons it
// decides which pages exist: going from the server tab to the backups tab, for example, deletes
// the server page and builds a new backup page.
void PublishingSettingsPage::showTab(int index)
{
    // The chosen tab is marked in deep orange, the others grey.
    static const QStringList icons{QStringLiteral("building-2"), QStringLiteral("server"), QStringLiteral("trash-2"),
                                   QStringLiteral("notebook-text"), QStringLiteral("database")};
    // Stops at the shorter of the two counts, so a tab added without an entry in `icons` keeps the
    // icon it was given and nothing is read past the end of the list.
    for (int i = 0; i < m_tabs->count() && i < icons.size(); ++i)
        m_tabs->setTabIcon(i, Theme::icon(icons.at(i), i == index ? Theme::deepOrange : Theme::onSurfaceMuted, 20));
    // The server and backups tabs start afresh each time they are shown.
    if (index == ServerTab) {
        m_serverTab = new ServerSettingsTab(m_setup.users);
        fillSlot(m_serverSlot, m_serverTab);
        // Focus is given only after fillSlot has put the new page inside the visible tab.
        m_serverTab->setFocus();
    } else if (m_serverTab) {
        // Leaving the tab removes its page, so anything typed there and not saved goes with it.
        fillSlot(m_serverSlot, nullptr);
    }
    // The chart's screen loads the accounting store: made when its tab is first shown.
    if (index == ChartOfAccountsTab && m_setup.chartOfAccounts && chartOfAccountsTab()
        && chartOfAccountsTab()->objectName() == QStringLiteral("ChartOfAccountsPlaceholder"))
        setChartOfAccountsTab(m_setup.chartOfAccounts());
    // The backup page begins loading its lists as soon as it is constructed, so it is made only
    // when the tab is chosen. It is given reloadStores to run after a restore has replaced the
    // server's data.
    if (index == BackupsTab) {
        m_backupTab = new BackupTab(m_setup.reloadStores);
        fillSlot(m_backupSlot, m_backupTab);
    } else if (m_backupTab) {
        fillSlot(m_backupSlot, nullptr);
    }
}

// ---- company tab ----

QWidget *PublishingSettingsPage::buildCompanyTab()
{
    QVBoxLayout *column = nullptr;
    QScrollArea *scroll = CardColumn::scrollingColumn(this, column);
    column->addWidget(buildLogoCard());
    addIdentityFields(column);
    column->addWidget(buildLoginCard());
    addSaveButton(scroll, column);
    return scroll;
}

// The logo's preview with its pick and reset buttons.
QFrame *PublishingSettingsPage::buildLogoCard()
{
    QVBoxLayout *content = nullptr;
    QFrame *logo = CardColumn::card(QStringLiteral("شعار الشركة"),
                                    QStringLiteral("اختر صورة جديدة لتكون شعار التطبيق في جميع الصفحات والتقارير"),
                                    content, QStringLiteral("image"));
    m_logoPreview = new QLabel(logo);
    m_logoPreview->setObjectName(QStringLiteral("LogoPreview"));
    m_logoPreview->setAlignment(Qt::AlignCenter);
    m_logoPreview->setMinimumHeight(110);
    content->addWidget(m_logoPreview);
    auto *caption = CardColumn::note(QStringLiteral("معاينة الشعار"), logo);
    caption->setAlignment(Qt::AlignCenter);
    content->addWidget(caption);
    auto *logoButtons = new QHBoxLayout;
    m_pickLogo = new QPushButton(Theme::icon(QStringLiteral("image"), Theme::white, 18),
                                 QStringLiteral("اختيار شعار جديد"), logo);
    m_pickLogo->setObjectName(QStringLiteral("PickLogoButton"));
    m_pickLogo->setProperty("kind", "deepOrange");
    m_resetLogo = new QPushButton(Theme::icon(QStringLiteral("undo-2"), Theme::primary, 18),
                                  QStringLiteral("استعادة الافتراضي"), logo);
    m_resetLogo->setObjectName(QStringLiteral("ResetLogoButton"));
    m_resetLogo->setProperty("kind", "outlined");
    logoButtons->addWidget(m_pickLogo);
    logoButtons->addWidget(m_resetLogo);
    logoButtons->addStretch(1);
    content->addLayout(logoButtons);
    connect(m_pickLogo, &QPushButton::clicked, this, [this] { pickLogo(); });
    connect(m_resetLogo, &QPushButton::clicked, this, [this] { resetLogo(); });
    return logo;
}

// The company's name, address, phone and e-mail, each with its size and weight in print.
void PublishingSettingsPage::addIdentityFields(QVBoxLayout *column)
{
    // The order of these four calls fixes the positions in m_lines: 0 name, 1 address, 2 phone, 3
    // e-mail. fillFromStores and saveSettings rely on those numbers, so a row moved or inserted
    // here must be changed there as well. Sizes and weights are read from the store now; the texts
    // come later. Name and address show two lines, while phone and e-mail grow with their text.
    const AppSettingsProvider *identity = m_setup.identity;
    column->addWidget(buildField(QStringLiteral("اسم دار النشر"),
                                 QStringLiteral("الاسم الذي يظهر في رأس الصفحات والتقارير"),
                                 QStringLiteral("اسم الشركة"), QStringLiteral("مثال: دار الريحان للنشر والتوزيع"),
                                 QStringLiteral("building-2"), identity->nameFontSize(), identity->nameBold(), 2));
    column->addWidget(buildField(QStringLiteral("العنوان"), QStringLiteral("عنوان المؤسسة الذي يظهر في تذييل التقارير"),
                                 QStringLiteral("العنوان"), QStringLiteral("مثال: 12 شارع النيل - الجيزة"),
                                 QStringLiteral("map-pin"), identity->addressFontSize(), identity->addressBold(), 2));
    column->addWidget(
        buildField(QStringLiteral("رقم الهاتف"), QStringLiteral("أرقام الاتصال التي تظهر في تذييل التقارير"),
                   QStringLiteral("الهاتف / الفاكس / الموبايل"), QStringLiteral("مثال: 0233445566 - 01001234567"),
                   QStringLiteral("phone"), identity->phoneFontSize(), identity->phoneBold(), std::nullopt));
    column->addWidget(
        buildField(QStringLiteral("البريد الإلكتروني"), QStringLiteral("البريد الإلكتروني الذي يظهر في تذييل التقارير"),
                   QStringLiteral("البريد الإلكتروني"), QStringLiteral("مثال: info@alrayhan-books.example"),
                   QStringLiteral("mail"), identity->emailFontSize(), identity->emailBold(), std::nullopt));
}

// The login's user name and password.
QFrame *PublishingSettingsPage::buildLoginCard()
{
    QVBoxLayout *content = nullptr;
    QFrame *login = CardColumn::card(QStringLiteral("بيانات تسجيل الدخول"),
                                     QStringLiteral("تغيير اسم المستخدم وكلمة المرور الخاصة بتسجيل الدخول للبرنامج"),
                                     content, QStringLiteral("lock-keyhole"));
    auto *username = FormField::line(QStringLiteral("اسم المستخدم"), login);
    m_username = username->lineEdit();
    m_username->setObjectName(QStringLiteral("ConfigUsernameField"));
    content->addWidget(username);
    auto *password = FormField::line(QStringLiteral("كلمة المرور"), login);
    m_password = password->lineEdit();
    m_password->setObjectName(QStringLiteral("ConfigPasswordField"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    m_password->setPlaceholderText(QStringLiteral("اتركها فارغة للإبقاء على كلمة المرور الحالية"));
    content->addWidget(password);
    // textEdited is sent for the user's typing but not for setText, so filling the field from the
    // store does not count as an edit. The flag keeps a late-arriving stored name from overwriting
    // what was typed.
    connect(m_username, &QLineEdit::textEdited, this, [this] { m_usernameEdited = true; });
    // Enter in a one-line field saves the tab.
    connect(m_username, &QLineEdit::returnPressed, this, [this] { saveSettings(); });
    connect(m_password, &QLineEdit::returnPressed, this, [this] { saveSettings(); });
    return login;
}

// The button gets no text or icon here; renderSaving sets both, according to whether a save is
// running. The shortcuts call saveSettings directly and so bypass the button's disabled state.
void PublishingSettingsPage::addSaveButton(QScrollArea *scroll, QVBoxLayout *column)
{
    m_save = new QPushButton(scroll);
    m_save->setObjectName(QStringLiteral("SaveSettingsButton"));
    m_save->setProperty("kind", "deepOrange");
    m_save->setFixedHeight(52);
    column->addWidget(m_save);
    connect(m_save, &QPushButton::clicked, this, [this] { saveSettings(); });
    // Enter writes a line break in the company fields; Ctrl+Enter saves from anywhere on the tab.
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        // Qt treats the main Return key and the keypad's Enter as different keys, so each needs
        // its own shortcut.
        auto *shortcut = new QShortcut(keys, scroll);
        // Limits the shortcut to times when the focus is inside this tab's scroll area; pressed on
        // another tab, the keys do not save the company profile.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { saveSettings(); });
    }
}

// Makes one card with a text field, a font size slider and a bold switch, and appends its controls
// to m_lines as a side effect. The caller's order of calls thus decides the row's index.
QWidget *PublishingSettingsPage::buildField(const QString &title, const QString &note, const QString &label,
                                            const QString &hint, const QString &icon, int size, bool bold,
                                            std::optional<int> maxLines)
{
    QVBoxLayout *content = nullptr;
    QFrame *card = CardColumn::card(title, note, content, icon);
    auto *field = new CompanyTextField(maxLines, card);
    field->setPlaceholderText(hint);
    content->addWidget(new FormField(label, field, card));

    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(QStringLiteral("حجم الخط: "), card));
    auto *slider = new QSlider(Qt::Horizontal, card);
    slider->setRange(8, 24);
    slider->setSingleStep(1);
    slider->setPageStep(1);
    slider->setTickInterval(1);
    // Keeps a stored size within the slider's range: 30 is shown as 24 and 6 as 8, and the next
    // save writes the shown value. The label below reads the slider rather than `size`, so it
    // shows the limited number too.
    slider->setValue(qBound(8, size, 24));
    slider->setAccessibleName(title + QStringLiteral(" - حجم الخط"));
    auto *sizeLabel = new QLabel(QString::number(slider->value()), card);
    sizeLabel->setFont(Theme::font(14, true));
    sizeLabel->setMinimumWidth(28);
    sizeRow->addWidget(slider, 1);
    sizeRow->addWidget(sizeLabel);
    content->addLayout(sizeRow);
    connect(slider, &QSlider::valueChanged, sizeLabel,
            [sizeLabel](int value) { sizeLabel->setText(QString::number(value)); });

    auto *boldRow = new QHBoxLayout;
    boldRow->addWidget(new QLabel(QStringLiteral("عريض: "), card));
    auto *boldSwitch = new QCheckBox(card);
    boldSwitch->setChecked(bold);
    boldSwitch->setAccessibleName(title + QStringLiteral(" - عريض"));
    boldRow->addWidget(boldSwitch);
    boldRow->addStretch(1);
    content->addLayout(boldRow);

    m_lines.append({field, slider, sizeLabel, boldSwitch});
    return card;
}

// Copies the stores' texts into the fields, by the positions set in addIdentityFields. It runs
// once, from the constructor; later changes in the identity store redraw the logo but leave the
// fields alone.
void PublishingSettingsPage::fillFromStores()
{
    const AppSettingsProvider *identity = m_setup.identity;
    m_lines[0].field->setPlainText(identity->companyName());
    m_lines[1].field->setPlainText(identity->address());
    m_lines[2].field->setPlainText(identity->phone());
    m_lines[3].field->setPlainText(identity->email());
    if (identity->hasCustomLogo()) m_currentLogoPath = identity->logoPath();

    SettingsProvider *settings = m_setup.settings;
    m_username->setText(settings->username());
    if (!settings->isAuthLoaded()) {
        // The configuration is still on its way: take its user name when it comes, unless
        // the field was typed in meanwhile.
        auto *once = new QObject(this);
        // `once` is the connection's context object, so deleting it ends the subscription after
        // the first signal that finds the configuration loaded. Earlier signals are passed over.
        // As a child of the page it also goes with the page, which is why `this` can be captured.
        connect(settings, &SettingsProvider::changed, once, [this, settings, once] {
            if (!settings->isAuthLoaded()) return;
            if (!m_usernameEdited) m_username->setText(settings->username());
            once->deleteLater();
        });
    }
}

// The picture comes from the identity store, while the reset button follows the page's own
// m_currentLogoPath, which is set by a stored custom logo or by a file picked just now.
void PublishingSettingsPage::renderLogo()
{
    m_logoPreview->setPixmap(m_setup.identity->buildLogo(100));
    m_resetLogo->setVisible(m_currentLogoPath.has_value());
}

void PublishingSettingsPage::renderSaving()
{
    m_save->setText(m_isSaving ? QStringLiteral("جاري الحفظ...") : QStringLiteral("حفظ الإعدادات"));
    m_save->setIcon(
        Theme::icon(m_isSaving ? QStringLiteral("loader-circle") : QStringLiteral("save"), Theme::white, 20));
    m_save->setEnabled(!m_isSaving);
}

// Only remembers the chosen file; the store is not touched until saveSettings runs.
// m_pickedLogoPath is what a save will write, and m_currentLogoPath decides whether the reset
// button shows. An empty path means nothing was chosen and changes nothing.
QCoro::Task<void> PublishingSettingsPage::pickLogo()
{
    const QString path = FilePickers::openFile(this, QStringLiteral("اختيار شعار جديد"),
                                               QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
    if (path.isEmpty()) co_return;
    m_pickedLogoPath = path;
    m_currentLogoPath = path;
    renderLogo();
}

// Unlike picking, this writes to the store at once, by setting an empty logo path, and does not
// wait for the save button. The two remembered paths are cleared only when the work ended as Done,
// so after a failure a picked file is still there to be saved.
QCoro::Task<void> PublishingSettingsPage::resetLogo()
{
    QPointer<AppSettingsProvider> identity(m_setup.identity);
    ActionRunner::Options options{.failurePrefix = QStringLiteral("فشل استعادة الشعار الافتراضي: "),
                                  .failed = withoutMarks(this)};
    ActionRunner::Work work = [identity]() -> QCoro::Task<std::optional<QString>> {
        co_await identity->setLogoPath(QString());
        co_return std::nullopt;
    };
    if (co_await ActionRunner::run(this, std::move(options), std::move(work)) != ActionRunner::Outcome::Done) co_return;
    m_pickedLogoPath.reset();
    m_currentLogoPath.reset();
    renderLogo();
    SnackBar::show(this, QStringLiteral("تم استعادة الشعار الافتراضي"), SnackBar::Kind::Info);
}

QCoro::Task<void> PublishingSettingsPage::saveSettings()
{
    // The disabled button alone does not stop a second save, because Enter and Ctrl+Enter call
    // this method directly.
    if (m_isSaving) co_return;
    const QString name = m_lines[0].field->toPlainText().trimmed();
    if (name.isEmpty()) {
        SnackBar::error(this, QStringLiteral("يرجى إدخال اسم الشركة"));
        co_return;
    }
    QPointer<PublishingSettingsPage> self(this);
    QPointer<AppSettingsProvider> identity(m_setup.identity);
    QPointer<SettingsProvider> settings(m_setup.settings);
    // The company values are copied before the first wait, so typing during the save cannot mix
    // old and new values. The user name and password are read later, inside the work.
    const QString address = m_lines[1].field->toPlainText().trimmed();
    const QString phone = m_lines[2].field->toPlainText().trimmed();
    const QString email = m_lines[3].field->toPlainText().trimmed();
    const std::array<int, 4> sizes{m_lines[0].size->value(), m_lines[1].size->value(), m_lines[2].size->value(),
                                   m_lines[3].size->value()};
    const std::array<bool, 4> bolds{m_lines[0].bold->isChecked(), m_lines[1].bold->isChecked(),
                                    m_lines[2].bold->isChecked(), m_lines[3].bold->isChecked()};
    // Empty when no file was picked, and the logo step is then skipped, leaving the stored logo as
    // it is.
    const std::optional<QString> logo = m_pickedLogoPath;
    const bool administrator = m_setup.users && m_setup.users->isAdmin();
    // Set at the very end of the work. The work can also stop early without an error, when the
    // page or the settings store has gone; the runner's outcome alone would not tell that from a
    // full save.
    bool saved = false;
    ActionRunner::Options options{.busy =
                                      [this](bool busy) {
                                          m_isSaving = busy;
                                          renderSaving();
                                      },
                                  .failed = withoutMarks(this)};
    // `saved` is captured by reference, which holds because this coroutine's frame stays alive
    // while it awaits the runner. The steps run one after another and nothing is rolled back: if
    // the address is refused, the name step has already been carried out and the later steps are
    // not tried.
    ActionRunner::Work work = [this, self, identity, settings, name, address, phone, email, sizes, bolds, logo,
                               administrator, &saved]() -> QCoro::Task<std::optional<QString>> {
        // The store can go while a step runs (the session ends): every step asks again.
        const QString gone = QStringLiteral("انتهت الجلسة قبل حفظ الإعدادات");
        if (!identity) throw AppException(gone);
        co_await identity->setCompanyName(name);
        if (!identity) throw AppException(gone);
        co_await identity->setAddress(address);
        if (!identity) throw AppException(gone);
        co_await identity->setPhone(phone);
        if (!identity) throw AppException(gone);
        co_await identity->setEmail(email);
        if (!identity) throw AppException(gone);
        // These eight setters are not awaited, so the one check above covers them all.
        identity->setNameFontSize(sizes[0]);
        identity->setAddressFontSize(sizes[1]);
        identity->setPhoneFontSize(sizes[2]);
        identity->setEmailFontSize(sizes[3]);
        identity->setNameBold(bolds[0]);
        identity->setAddressBold(bolds[1]);
        identity->setPhoneBold(bolds[2]);
        identity->setEmailBold(bolds[3]);
        if (logo) co_await identity->setLogoPath(*logo);
        // By now the company's part is done. Without the page there are no login fields to read,
        // and without the store nowhere to send them, so the work ends quietly and `saved` stays
        // false.
        if (!self || !settings) co_return std::nullopt;

        // The login configuration is sent only once it has come from the server: the
        // built-in user name could otherwise rename the account.
        if (!settings->isAuthLoaded()) {
            co_await settings->loadAuth();
            if (!self || !settings) co_return std::nullopt;
            if (!settings->isAuthLoaded())
                throw AppException(QStringLiteral("تعذر قراءة بيانات تسجيل الدخول من السيرفر، لم يتم حفظها"));
            // Shows the name that has just arrived unless the user typed one. Without this the
            // field would still hold the earlier name, differ from the store in the test below and
            // be sent as if it were a change.
            if (!m_usernameEdited) m_username->setText(settings->username());
        }
        // The password goes only when typed; an empty one keeps the stored password.
        const QString username = m_username->text().trimmed();
        const QString password = m_password->text().trimmed();
        // The login is the administrator's alone: an editor saving the company profile sends
        // it only when they changed it, and then sees the server's refusal.
        if (administrator || username != settings->username() || !password.isEmpty()) {
            QCoro::Task<void> saving = settings->updateAuth(username, password);
            co_await std::move(saving);
        }
        saved = true;
        co_return std::nullopt;
    };
    const ActionRunner::Outcome outcome = co_await ActionRunner::run(this, std::move(options), std::move(work));
    if (outcome == ActionRunner::Outcome::Done && saved)
        SnackBar::success(this, QStringLiteral("تم حفظ الإعدادات بنجاح"));
}

// ---- clear-all-data tab ----

QWidget *PublishingSettingsPage::buildClearDataTab()
{
    QVBoxLayout *column = nullptr;
    QScrollArea *scroll = CardColumn::scrollingColumn(this, column);
    QVBoxLayout *content = nullptr;
    QFrame *card = CardColumn::card(QStringLiteral("مسح بيانات البرنامج"),
                                    QStringLiteral("حذف جميع البيانات التالية من النظام نهائياً ولا يمكن التراجع:"),
                                    content, QStringLiteral("triangle-alert"), Theme::error);
    content->addWidget(redListBox(kClearedKinds.join(QLatin1Char('\n')), card));
    m_clearData = new QPushButton(Theme::icon(QStringLiteral("trash-2"), Theme::white, 20),
                                  QStringLiteral("مسح جميع البيانات"), card);
    m_clearData->setObjectName(QStringLiteral("ClearAllDataButton"));
    m_clearData->setProperty("kind", "danger");
    m_clearData->setMinimumHeight(48);
    content->addWidget(m_clearData);
    column->addWidget(card);
    connect(m_clearData, &QPushButton::clicked, this, [this] { confirmClearAllData(); });
    return scroll;
}

// Asks for the typed word and starts the clearing only if the dialog was accepted. Cancelling, or
// the page going away while the dialog is open, ends here with nothing deleted.
QCoro::Task<void> PublishingSettingsPage::confirmClearAllData()
{
    QPointer<PublishingSettingsPage> self(this);
    auto *dialog = new AppDialog(this, true);
    dialog->setObjectName(QStringLiteral("ClearDataDialog"));
    dialog->setHeading(QStringLiteral("تحذير: مسح جميع البيانات"), QStringLiteral("triangle-alert"), Theme::error);
    dialog->titleLabel()->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(Theme::error.name()));
    dialog->contentLayout()->addWidget(
        redListBox(QStringLiteral("هذا الإجراء سيحذف جميع البيانات التالية نهائياً ولا يمكن التراجع:\n\n")
                       + kClearedKinds.join(QLatin1Char('\n')),
                   dialog));
    auto *prompt = new QLabel(QStringLiteral("اكتب \"مسح\" للتأكيد:"), dialog);
    prompt->setFont(Theme::font(14, true));
    dialog->contentLayout()->addWidget(prompt);
    auto *field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("ClearDataConfirmField"));
    field->setLayoutDirection(Qt::LeftToRight);
    field->setPlaceholderText(kClearWord);
    prompt->setBuddy(field);
    dialog->contentLayout()->addWidget(field);
    QPushButton *cancel = dialog->addAction(QStringLiteral("إلغاء"));
    cancel->setObjectName(QStringLiteral("ClearDataCancelButton"));
    QPushButton *confirm = dialog->addAction(QStringLiteral("مسح جميع البيانات"), QStringLiteral("danger"));
    confirm->setObjectName(QStringLiteral("ClearDataConfirmButton"));
    // Enter in the text field presses this button, and so goes through the same check of the word
    // as a click.
    confirm->setDefault(true);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, [dialog, field] {
        // Spaces around the word are ignored, but the rest must match exactly. On a wrong or empty
        // entry the dialog stays open, so the user can correct it.
        if (field->text().trimmed() != kClearWord) {
            SnackBar::error(dialog, QStringLiteral("يرجى كتابة \"مسح\" للتأكيد"));
            return;
        }
        dialog->accept();
    });
    // Focus once the dialog is on screen.
    QTimer::singleShot(0, field, [field] { field->setFocus(); });
    const int result = co_await AppDialog::openAndWait(dialog);
    if (!self || result != QDialog::Accepted) co_return;
    co_await executeClearAllData();
}

// Does the clearing without asking anything, so it must be reached only through
// confirmClearAllData. The clear button is passed to the runner as a trigger, along with a
// progress card for the wait and the texts for success and failure.
QCoro::Task<void> PublishingSettingsPage::executeClearAllData()
{
    QPointer<PublishingSettingsPage> self(this);
    ActionRunner::Options options{.triggers = {m_clearData},
                                  .busy = ProgressCard::whileBusy(this, QStringLiteral("جاري مسح جميع البيانات..."),
                                                                  {.objectName = QStringLiteral("ClearDataProgress"),
                                                                   .spinner = Theme::error,
                                                                   .spinnerSize = 32}),
                                  .successText = QStringLiteral("تم مسح جميع البيانات بنجاح"),
                                  .failurePrefix = QStringLiteral("حدث خطأ أثناء مسح البيانات: ")};
    // reloadStores is copied into the work, so the work itself uses nothing of the page. The
    // stores are reloaded only after the server call returns; if that call throws, the reload is
    // skipped.
    ActionRunner::Work work = [reloadStores = m_setup.reloadStores]() -> QCoro::Task<std::optional<QString>> {
        co_await BackupProvider::clearAllData();
        // Every list the program holds is now stale.
        if (reloadStores) reloadStores();
        co_return std::nullopt;
    };
    co_await ActionRunner::run(this, std::move(options), std::move(work));
}
