#pragma once
// Tab "النسخ الاحتياطي" of the settings screen: the server's database and full backups,
// made, downloaded to a folder of this computer, restored (from the server's copy or from
// a local file) and deleted, and the server's daily automatic backup. The server makes and
// keeps every backup; this tab only asks and moves files.
#include "domain/backup_format.h"

#include <QCoroTask>
#include <QTime>
#include <QWidget>
#include <functional>

class BackupList;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class Spinner;

class BackupTab : public QWidget
{
    Q_OBJECT
public:
    // Starts loading the two lists and the schedule. `reloadStores` runs after a restore
    // replaced the server's data.
    explicit BackupTab(std::function<void()> reloadStores, QWidget *parent = nullptr);

    bool isLoading() const { return m_isLoading; }
    bool isBusy() const { return m_isBusy; }
    bool isLoadingSchedule() const { return m_isLoadingSchedule; }
    bool autoBackupEnabled() const { return m_autoBackupEnabled; }
    QTime autoBackupTime() const { return m_autoBackupTime; }
    const QList<BackupEntry> &databaseBackups() const { return m_databaseBackups; }
    const QList<BackupEntry> &fullBackups() const { return m_fullBackups; }

    QPushButton *createFullButton() const { return m_createFull; }
    QPushButton *createDbButton() const { return m_createDb; }
    QPushButton *restoreDbFileButton() const { return m_restoreDbFile; }
    QCheckBox *autoBackupSwitch() const { return m_autoSwitch; }
    QPushButton *timeButton() const { return m_timeButton; }
    BackupList *databaseList() const { return m_dbList; }
    BackupList *fullList() const { return m_fullList; }
    QLabel *databaseHeading() const { return m_dbHeading; }
    QLabel *fullHeading() const { return m_fullHeading; }
    QLabel *emptyText() const { return m_dbEmptyText; }
    // What each list says of the entries the server listed that could not be read.
    QLabel *unreadableText() const { return m_dbUnreadableText; }
    QLabel *fullUnreadableText() const { return m_fullUnreadableText; }

    QCoro::Task<void> loadBackups();
    QCoro::Task<void> loadFullBackups();
    QCoro::Task<void> loadAutoBackupSettings();
    QCoro::Task<void> saveAutoBackupSettings();
    // The switch and the time box, as the user sets them (each saves the schedule).
    void setAutoBackupEnabled(bool enabled);
    void setAutoBackupTime(QTime time);
    // Opens the time picker at the current time.
    QCoro::Task<void> pickTime();

    QCoro::Task<void> createDbBackupAndDownload();
    QCoro::Task<void> downloadBackup(QString name);
    QCoro::Task<void> confirmRestoreDb(QString name);
    QCoro::Task<void> restoreFromFile();
    QCoro::Task<void> confirmDeleteBackup(QString name);
    QCoro::Task<void> createFullBackup();
    QCoro::Task<void> downloadFullBackup(QString name);
    QCoro::Task<void> confirmFullRestore(QString name);
    QCoro::Task<void> restoreFullFromFile();
    QCoro::Task<void> confirmDeleteFullBackup(QString name);

private:
    enum class Kind { Database, Full };
    // The tab is built in parts, top to bottom: the spinner page and the scrolling column
    // (returned), then its cards, then the buttons' and lists' actions.
    QVBoxLayout *buildPages();
    QFrame *buildInfoCard();
    QFrame *buildFullBackupCard();
    QFrame *buildManualBackupCard();
    QFrame *buildAutomaticBackupCard();
    void addDatabaseBackupCards(QVBoxLayout *column);
    void connectActions();
    void render();
    void setBusy(bool busy);
    // Downloads a backup into `folder`; throws on a refused or unwritable download. False
    // when the user chose to keep a file of that name that is already there.
    QCoro::Task<bool> downloadInto(QString name, Kind kind, QString folder);
    // Asks for a folder and saves the backup there, saying where.
    QCoro::Task<void> downloadAs(QString name, Kind kind);
    QCoro::Task<bool> ask(QString title, QString iconName, QColor iconColor, QString message, QString confirmText,
                          QString kind);
    QCoro::Task<void> runRestore(Kind kind, std::function<QCoro::Task<RestoreAnswer>()> restore);
    QCoro::Task<void> deleteBackup(Kind kind, QString name);

    std::function<void()> m_reloadStores;
    bool m_isLoading = true;
    QList<BackupEntry> m_databaseBackups;
    bool m_isBusy = false;
    int m_deleting = 0;
    bool m_autoBackupEnabled = false;
    QTime m_autoBackupTime{2, 0};
    bool m_isLoadingSchedule = true;
    QList<BackupEntry> m_fullBackups;
    int m_dbUnreadable = 0; // entries of the listings that could not be read
    int m_fullUnreadable = 0;

    QStackedWidget *m_stack;
    QPushButton *m_createFull;
    QPushButton *m_restoreFullFile;
    QLabel *m_fullHeading;
    QLabel *m_fullUnreadableText;
    BackupList *m_fullList;
    QPushButton *m_createDb;
    QPushButton *m_restoreDbFile;
    QCheckBox *m_autoSwitch;
    Spinner *m_scheduleSpinner;
    QWidget *m_timeRow;
    QPushButton *m_timeButton;
    QLabel *m_runsAlways;
    QWidget *m_dbCard;
    QLabel *m_dbHeading;
    QLabel *m_dbUnreadableText;
    BackupList *m_dbList;
    QWidget *m_dbEmptyCard;
    QLabel *m_dbEmptyText;
};
