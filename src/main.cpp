// Entry point: start the toolkit and show the main window.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QLabel window(QStringLiteral("نظام إدارة النشر"));
    window.setWindowTitle(QStringLiteral("نظام إدارة النشر"));
    window.resize(1200, 800);
    window.show();
    return app.exec();
}
