#include "widgets/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QPixmapCache>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QSvgRenderer>
#include <QTranslator>

namespace Theme {

namespace {
QString s_family = QStringLiteral("Cairo");

// Enter (and the keypad's Enter) presses the focused push or tool button, as Space does,
// on every screen and in every dialog. Elsewhere it goes on as usual: a line edit reports
// it and a dialog then presses its default button.
//
// A dialog's default button is only the one made so on purpose (its confirm button): Qt
// makes every push button of a dialog "auto default", so that the first of them, or the
// last one focused, would take each Enter typed in any field (a template download pressed
// with every barcode scan). Buttons are made plain as they are first polished, before a
// dialog picks its default when shown.
class EnterPressesFocusedButton : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish) {
            if (auto *push = qobject_cast<QPushButton *>(watched); push && !push->isDefault())
                push->setAutoDefault(false);
            return false;
        }
        if (event->type() != QEvent::KeyPress) return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        // Check boxes and radio buttons leave Enter to their dialog.
        if (!button || qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button) || !button->hasFocus())
            return false;
        if (button->isEnabled() && !key->isAutoRepeat()) button->click();
        return true;
    }
};

// Icons that point along the line of reading; they are drawn mirrored under right to left.
bool pointsAlongTheLine(const QString &name)
{
    static const QStringList names{QStringLiteral("log-out"),      QStringLiteral("log-in"),
                                   QStringLiteral("arrow-left"),   QStringLiteral("arrow-right"),
                                   QStringLiteral("chevron-left"), QStringLiteral("chevron-right")};
    return names.contains(name);
}
}

QString fontFamily()
{
    return s_family;
}

QFont font(int pixelSize, bool bold)
{
    QFont f(s_family);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QFont scaled(QFont font, qreal factor)
{
    if (font.pixelSize() > 0)
        font.setPixelSize(qMax(1, qRound(font.pixelSize() * factor)));
    else if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

void apply(QApplication &app)
{
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        const int regular = QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/Cairo-Regular.ttf"));
        QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/Cairo-Bold.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(regular);
        if (!families.isEmpty()) s_family = families.first();
        app.installEventFilter(new EnterPressesFocusedButton(&app));
        // Qt's own texts of its standard dialogs and controls, in Arabic.
        auto *translator = new QTranslator(&app);
        if (translator->load(QStringLiteral("qtbase_ar"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QApplication::installTranslator(translator);
    }

    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QApplication::setFont(font(14));

    QPalette palette = app.palette();
    palette.setColor(QPalette::Window, pageBackground);
    palette.setColor(QPalette::Base, surface);
    palette.setColor(QPalette::AlternateBase, QColor(Palette::alternateRow));
    palette.setColor(QPalette::Text, onSurface);
    palette.setColor(QPalette::WindowText, onSurface);
    palette.setColor(QPalette::ButtonText, primary);
    palette.setColor(QPalette::Button, surface);
    palette.setColor(QPalette::Highlight, primary);
    palette.setColor(QPalette::HighlightedText, onPrimary);
    palette.setColor(QPalette::PlaceholderText, onSurfaceMuted);
    palette.setColor(QPalette::ToolTipBase, QColor(Palette::secondaryText));
    palette.setColor(QPalette::ToolTipText, white);
    QApplication::setPalette(palette);

    QFile sheet(QStringLiteral(":/assets/style/app.qss"));
    if (sheet.open(QIODevice::ReadOnly)) app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

QPixmap iconPixmap(const QString &name, const QColor &color, int size)
{
    // Screens and delegates ask for the same few icons again and again (a table cell on
    // every paint): draw each SVG once per colour, size, scale and direction.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    const bool mirrored = pointsAlongTheLine(name) && QGuiApplication::layoutDirection() == Qt::RightToLeft;
    const QString key = QStringLiteral("theme-icon:%1:%2:%3:%4:%5")
                            .arg(name, QString::number(color.rgba(), 16), QString::number(size), QString::number(ratio),
                                 mirrored ? QStringLiteral("m") : QStringLiteral("n"));
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) return cached;

    QFile file(QStringLiteral(":/assets/icons/%1.svg").arg(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray svg = file.readAll();
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        if (mirrored) {
            painter.translate(pixmap.width(), 0);
            painter.scale(-1, 1);
        }
        if (color.alpha() < 255) painter.setOpacity(color.alphaF());
        renderer.render(&painter);
    }
    pixmap.setDevicePixelRatio(ratio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QIcon icon(const QString &name, const QColor &color, int size)
{
    QIcon result;
    const QPixmap pixmap = iconPixmap(name, color, size);
    result.addPixmap(pixmap, QIcon::Normal);
    result.addPixmap(pixmap, QIcon::Active);
    QColor disabled = color;
    disabled.setAlphaF(0.38f);
    result.addPixmap(iconPixmap(name, disabled, size), QIcon::Disabled);
    return result;
}

void repolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace Theme
