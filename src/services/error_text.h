#pragma once
// The full text of a failure as screens show it after their own prefix: the client's own
// failures read "Exception: " + message, the others their own text.
#include "models/app_exception.h"

#include <QString>
#include <exception>

inline QString errorText(const std::exception &e)
{
    if (const auto *app = dynamic_cast<const AppException *>(&e))
        return app->displayText();
    return QString::fromUtf8(e.what());
}

inline QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
