#pragma once
// What the screen sweep checks on every window it meets, without knowing the screen: what a
// user sees (blank cells, cut or elided texts, parts past the window, English words) and how
// a dialog behaves (which button Enter presses, where a notice lands while it is open).
#include <QList>
#include <QSet>
#include <QString>

class QAbstractItemView;
class QDialog;
class QWidget;

namespace Sweep {

// The names of the checks, as findings and the lists of known faults name them.
namespace Check {
inline const QString blankCell = QStringLiteral("blank cell");
inline const QString elided = QStringLiteral("elided or clipped");
inline const QString pastWindow = QStringLiteral("past the window");
inline const QString english = QStringLiteral("English text");
inline const QString defaultButton = QStringLiteral("default button");
inline const QString noticeInModal = QStringLiteral("notice in modal");
inline const QString markHidden = QStringLiteral("mark not legible");
} // namespace Check

struct Finding
{
    QString screen; // the path the sweep took to it, such as "مخزن الكتب > إضافة كتاب"
    QString check;
    QString detail; // what the user sees
    QString line() const { return screen + QStringLiteral(" | ") + check + QStringLiteral(" | ") + detail; }
};

class Checks
{
public:
    // Latin words that are the user's own data (seeded names, numbers) rather than the
    // program's texts.
    void allowData(const QStringList &words);

    // Everything a window shows now: its tables' cells, its texts, its extent.
    void window(QWidget *window, const QString &screen);
    // What only a dialog has: its default button, and a notice raised while it is open
    // (from the dialog itself and from the screen below it).
    void dialog(QDialog *dialog, QWidget *screenBelow, const QString &screen);

    const QList<Finding> &findings() const { return m_findings; }
    int windowsSeen() const { return m_windows; }

private:
    void add(const QString &screen, const QString &check, const QString &detail);
    void tables(QWidget *window, const QString &screen);
    void marks(QAbstractItemView *view, const QString &name, const QString &screen);
    void texts(QWidget *window, const QString &screen);
    void extent(QWidget *window, const QString &screen);
    void english(const QString &text, const QString &where, const QString &screen, bool data);

    QSet<QString> m_data;
    QList<Finding> m_findings;
    QSet<QString> m_seen; // one finding per line
    int m_windows = 0;
};

} // namespace Sweep
