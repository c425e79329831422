// Entry point: open the log, load the server address and the saved login into the REST
// client, then run the root view.
#include "app/my_app.h"
#include "platform/large_blocks.h"
#include "services/api_service.h"
#include "services/api_session.h"
#include "services/error_text.h"
#include "services/file_logger.h"

#include <QApplication>
#include <QCoroTask>
#include <QDebug>

namespace {
QCoro::Task<void> startUp(MyApp *root)
{
    co_await FileLogger::init();
    try {
        co_await ApiSession::init();
    } catch (const std::exception &e) {
        // Unreadable preferences or secret store: start with the built-in address and no
        // saved login; the start gate then asks for an address.
        qWarning().noquote() << "Loading the saved server address failed:" << errorText(e);
    }
    root->run();
}
}

int main(int argc, char *argv[])
{
    LargeBlocks::mapSeparately();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("publishing"));
    QApplication::setApplicationDisplayName(QStringLiteral("نظام إدارة النشر"));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    MyApp root;
    startUp(&root);
    return app.exec();
}
