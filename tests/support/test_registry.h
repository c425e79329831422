#pragma once
// Registry of test classes so that one executable per folder can hold many QTest classes.
// Use at file scope, at the start of a line:  PUBLISHING_TEST(MyTest)
// (CMake scans for that pattern to create one ctest entry per class.)
#include "support/event_waits.h"

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace TestSupport {
using TestFactory = std::function<std::unique_ptr<QObject>()>;
std::map<std::string, TestFactory> &testRegistry();
bool registerTest(const char *name, TestFactory factory);
}

#define PUBLISHING_TEST(Class)                                                                                         \
    static const bool Class##_registered_ =                                                                            \
        TestSupport::registerTest(#Class, [] { return std::unique_ptr<QObject>(new Class); });
