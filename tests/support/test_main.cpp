// Shared main of every test executable: runs the registered classes, or only the one
// named by the first argument (the remaining arguments go to QTest).
#include "support/requests_under_way.h"
#include "support/test_registry.h"
#include "widgets/system_print_service.h"

#include <QApplication>
#include <QTest>
#include <cstdio>
#include <cstring>
#include <vector>

namespace TestSupport {
std::map<std::string, TestFactory> &testRegistry()
{
    static std::map<std::string, TestFactory> registry;
    return registry;
}

bool registerTest(const char *name, TestFactory factory)
{
    testRegistry().emplace(name, std::move(factory));
    return true;
}
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    // As the program does at start; a test that prints sets a recording service over it.
    SystemPrintService::install();

    auto &registry = TestSupport::testRegistry();
    std::vector<char *> args{argv[0]};
    std::string only;
    if (argc > 1 && registry.count(argv[1])) {
        only = argv[1];
        for (int i = 2; i < argc; ++i)
            args.push_back(argv[i]);
    } else {
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
    }
    if (argc > 1 && std::strcmp(argv[1], "--list-classes") == 0) {
        for (const auto &[name, factory] : registry)
            std::printf("%s\n", name.c_str());
        return 0;
    }

    int failures = 0;
    for (const auto &[name, factory] : registry) {
        if (!only.empty() && name != only) continue;
        std::unique_ptr<QObject> test = factory();
        failures += QTest::qExec(test.get(), int(args.size()), args.data());
    }
    // Loading or saving that a test left running is let finish (at most a few seconds), so
    // that the leak check of the sanitizer run sees only memory that was really lost, not
    // the coroutines of requests still under way when the program ends.
    TestSupport::letRequestsFinish();
    return failures == 0 ? 0 : 1;
}
