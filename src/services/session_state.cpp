/*
 * Creates the shared session state on first use and builds the default server address.
 */
#include "services/session_state.h"

#include "build_config.h"

SessionState &SessionState::instance()
{
    static SessionState state;
    return state;
}

QString SessionState::defaultBaseUrl()
{
    return QStringLiteral("http://") + QString::fromUtf8(BuildConfig::defaultServerHost) + QStringLiteral(":4000/api");
}
