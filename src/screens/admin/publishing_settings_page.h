#pragma once
// Screen "الإعدادات": five tabs. The company tab (identity, header style of printed
// documents, logo, login configuration, one save), the server address tab, the clearing of
// all business data, the chart-of-accounts tab (the accounting area's widget, made by the
// opener's factory or set through setChartOfAccountsTab) and the backups tab. The server and backups tabs
// are made anew each time they are shown.
#include "screens/admin/backup_tab.h"
#include "screens/admin/server_settings_tab.h"
#include "widgets/screen_frame.h"

#include <QCoroTask>
#include <QPointer>
#include <functional>
#include <optional>

class AppSettingsProvider;
class FormField;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class QTabWidget;
class QVBoxLayout;
class SettingsProvider;
class UserProvider;

class PublishingSettingsPage : public ScreenFrame
{
    Q_OBJECT
public:
    enum Tab { CompanyTab, ServerTab, ClearDataTab, ChartOfAccountsTab, BackupsTab };

    // What the screen works with, from whoever opens it (the menu table).
    struct Setup
    {
        AppSettingsProvider *identity;
        SettingsProvider *settings; // the login configuration
        UserProvider *users;
        // The chart-of-accounts tab, made when the tab is first shown.
        std::function<QWidget *()> chartOfAccounts;
        // After a restore or the clearing of all data: every store reads the server again.
        std::function<void()> reloadStores;
    };

    explicit PublishingSettingsPage(Setup setup, QWidget *parent = nullptr);

    QTabWidget *tabs() const { return m_tabs; }
    // Puts `tab` (taken over) in the chart-of-accounts slot, in place of what is there.
    void setChartOfAccountsTab(QWidget *tab);
    QWidget *chartOfAccountsTab() const;
    // The tabs made when shown; null while another tab is shown.
    ServerSettingsTab *serverTab() const { return m_serverTab; }
    BackupTab *backupTab() const { return m_backupTab; }

    // ---- company tab ----
    // One card per header line, in order: name, address, phone line, e-mail.
    struct HeaderLine
    {
        QPlainTextEdit *field;
        QSlider *size;
        QLabel *sizeLabel;
        QCheckBox *bold;
    };
    const HeaderLine &headerLine(int line) const { return m_lines.at(line); }
    QPushButton *pickLogoButton() const { return m_pickLogo; }
    QPushButton *resetLogoButton() const { return m_resetLogo; }
    QLineEdit *usernameField() const { return m_username; }
    QLineEdit *passwordField() const { return m_password; }
    QPushButton *saveButton() const { return m_save; }
    bool isSaving() const { return m_isSaving; }
    const std::optional<QString> &pickedLogoPath() const { return m_pickedLogoPath; }
    const std::optional<QString> &currentLogoPath() const { return m_currentLogoPath; }

    QCoro::Task<void> pickLogo();
    QCoro::Task<void> resetLogo();
    QCoro::Task<void> saveSettings();

    // ---- clear-all-data tab ----
    QPushButton *clearDataButton() const { return m_clearData; }
    QCoro::Task<void> confirmClearAllData();
    QCoro::Task<void> executeClearAllData();

private:
    QWidget *buildCompanyTab();
    QFrame *buildLogoCard();
    void addIdentityFields(QVBoxLayout *column);
    QFrame *buildLoginCard();
    void addSaveButton(QScrollArea *scroll, QVBoxLayout *column);
    QWidget *buildClearDataTab();
    QWidget *buildField(const QString &title, const QString &note, const QString &label, const QString &hint,
                        const QString &icon, int size, bool bold, std::optional<int> maxLines);
    void fillFromStores();
    void renderLogo();
    void renderSaving();
    void showTab(int index);

    Setup m_setup;
    QTabWidget *m_tabs;
    QWidget *m_serverSlot;
    QWidget *m_chartSlot;
    QWidget *m_backupSlot;
    QPointer<ServerSettingsTab> m_serverTab;
    QPointer<BackupTab> m_backupTab;

    QList<HeaderLine> m_lines;
    QLabel *m_logoPreview = nullptr;
    QPushButton *m_pickLogo = nullptr;
    QPushButton *m_resetLogo = nullptr;
    QLineEdit *m_username = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_clearData = nullptr;
    bool m_isSaving = false;
    bool m_usernameEdited = false;
    std::optional<QString> m_pickedLogoPath;
    std::optional<QString> m_currentLogoPath;
};
