/*
 * Turns command-line arguments into absolute local file paths in their order, skipping empty
 * arguments and options starting with "-", and keeping only local-file addresses among arguments
 * containing "://".
 */
#include "app/launch_files.h"

#include <QFileInfo>
#include <QUrl>

QStringList launchFiles(const QStringList &arguments)
{
    QStringList paths;
    for (const QString &argument : arguments) {
        if (argument.isEmpty() || argument.startsWith(u'-'))
            continue;
        if (argument.contains(QStringLiteral("://"))) {
            const QUrl url(argument);
            if (url.isLocalFile())
                paths << QFileInfo(url.toLocalFile()).absoluteFilePath();
            continue;
        }
        paths << QFileInfo(argument).absoluteFilePath();
    }
    return paths;
}
