/*
 * Sets two engine environment variables before start-up, leaving any value the user already set
 * untouched.
 */
#include "web/web_environment.h"

#include <QByteArray>
#include <QtGlobal>

#include <unistd.h>

void prepareWebEngineEnvironment()
{
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", QByteArrayLiteral("1"));
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", QByteArrayLiteral("software"));
}
