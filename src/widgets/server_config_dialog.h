#pragma once
// The server-address dialog: type the REST server's address, test it, and make it the
// address of the whole program. It cannot be dismissed: it closes only when an address is
// saved after a successful test.
#include "widgets/app_dialog.h"

#include <QCoroTask>

class QFrame;
class QLineEdit;

// The outcome of a connection probe.
struct ServerProbeResult
{
    bool success = false;
    QString message;
};
// Probes an address through the REST client (never fails).
QCoro::Task<ServerProbeResult> probeServer(QString address);

class ServerConfigDialog : public AppDialog
{
    Q_OBJECT
public:
    explicit ServerConfigDialog(QWidget *context);

    QLineEdit *addressField() const { return m_field; }
    QPushButton *testButton() const { return m_test; }
    QPushButton *saveButton() const { return m_save; }
    QFrame *messageBox() const { return m_box; }
    QLabel *messageLabel() const { return m_message; }
    bool isTesting() const { return m_testing; }

    // "اختبار الاتصال": probes the trimmed address; a blank field does nothing.
    QCoro::Task<void> test();
    // "حفظ واتصال": saves the trimmed address and closes; a blank field does nothing.
    QCoro::Task<void> save();

    // The button Enter presses: "حفظ واتصال" when the address in the field has just passed
    // its test, else "اختبار الاتصال".
    QPushButton *defaultButton() const;

private:
    void render();
    void updateDefaultButton();

    QLineEdit *m_field;
    QPushButton *m_test;
    QFrame *m_box;
    QLabel *m_boxIcon;
    QLabel *m_message;
    QPushButton *m_save;
    bool m_testing = false;
    bool m_success = false;
    std::optional<QString> m_lastMessage;
    bool m_saving = false;
    QString m_testedAddress;
};

// Opens the dialog over `context` and completes when it has closed.
QCoro::Task<void> showServerConfigDialog(QWidget *context);
