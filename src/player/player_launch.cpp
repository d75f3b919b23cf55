/*
 * Turns the stored player settings into a kind, a program to run, its arguments and the process
 * name used to find it again. A custom path is split by customPlayer into executable and brace
 * template; processName and arguments both go through that split, so they agree on the executable.
 */
#include "player/player_launch.h"

#include "base/middle_text.h"

#include <QFileInfo>

namespace PlayerLaunch {

std::optional<PlayerKind> kindFrom(int stored)
{
    switch (stored) {
    case int(PlayerKind::Vlc):
        return PlayerKind::Vlc;
    case int(PlayerKind::CustomPath):
        return PlayerKind::CustomPath;
    case int(PlayerKind::PotPlayer):
        return PlayerKind::PotPlayer;
    default:
        return std::nullopt;
    }
}

CustomPlayer customPlayer(const QString &playerPath)
{
    const QString argumentTemplate = MiddleText(playerPath, QStringLiteral("{"), QStringLiteral("}"));
    // An empty template leaves the whole path as the executable.
    if (argumentTemplate.isEmpty())
        return {playerPath, {}};
    QString executable = playerPath;
    // remove drops every copy of the braced part: "player {$直播地址 --fs}" gives "player ", then
    // "player" after trimming.
    executable.remove(QStringLiteral("{") + argumentTemplate + QStringLiteral("}"));
    // "player {$直播地址 --fs}" leaves a blank before the brace; no executable ends in one.
    return {executable.trimmed(), argumentTemplate};
}

QString fileNamePart(const QString &path)
{
    // lastIndexOf gives -1 for an absent separator, so with neither the cut is -1 and the whole
    // path is kept; "C:\p\x.exe" gives "x.exe".
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

QString processName(PlayerKind kind, const QString &playerPath)
{
    switch (kind) {
    case PlayerKind::Vlc:
        return kVlcName;
    case PlayerKind::PotPlayer:
        return kPotPlayerName;
    case PlayerKind::CustomPath:
        return fileNamePart(customPlayer(playerPath).executable);
    }
    return {};
}

QStringList arguments(PlayerKind kind, const QString &playerPath, const QString &url)
{
    switch (kind) {
    case PlayerKind::Vlc:
        return {url};
    case PlayerKind::PotPlayer:
        return {url, QStringLiteral("/autoplay")};
    case PlayerKind::CustomPath: {
        QString argument = customPlayer(playerPath).argumentTemplate;
        if (argument.isEmpty())
            return {url};
        // Every mark is replaced, and the template stays one argument: "$直播地址 --fs" with URL u
        // becomes the single argument "u --fs"; a template without the mark passes no URL.
        return {argument.replace(kUrlMark, url)};
    }
    }
    return {};
}

bool readAsOption(const QString &url)
{
    return url.startsWith(u'-');
}

QString findBundledPlayer(const QString &relative, const QStringList &folders)
{
    for (const QString &folder : folders) {
        const QString path = folder + u'/' + relative;
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

} // namespace PlayerLaunch
