#pragma once

#include "base/settings.h"

#include <QString>
#include <QStringList>

#include <optional>

// A player executable path as typed in the settings, split into the executable and the argument
// template written in braces anywhere in it.
struct CustomPlayer
{
    QString executable;
    QString argumentTemplate;
};

// How the chosen player is started and how its running processes are named.
namespace PlayerLaunch {
inline const QString kVlcRelative = QStringLiteral("vlc_D");
inline const QString kPotPlayerRelative = QStringLiteral("Potplayer/PotPlayer_D");
inline const QString kVlcName = QStringLiteral("vlc_D");
inline const QString kPotPlayerName = QStringLiteral("PotPlayer_D");
inline const QString kUrlMark = QStringLiteral("$直播地址");

// The stored 播放器类型 as a kind; other values name no player.
std::optional<PlayerKind> kindFrom(int stored);

CustomPlayer customPlayer(const QString &playerPath);

// The file name part of a path; both "/" and "\" separate folders, so a path kept from an older
// installation still names its file.
QString fileNamePart(const QString &path);

// The process name by which running players of this kind are found; empty for no kind.
QString processName(PlayerKind kind, const QString &playerPath);

// The player's arguments: the URL as one argument (the bundled PotPlayer also gets "/autoplay"),
// or the custom template with every "$直播地址" replaced, as one argument.
QStringList arguments(PlayerKind kind, const QString &playerPath, const QString &url);

// A URL that a player would read as one of its options.
bool readAsOption(const QString &url);

// The first of folder + "/" + relative that exists (a link counts when its target exists); empty
// when none does.
QString findBundledPlayer(const QString &relative, const QStringList &folders);
} // namespace PlayerLaunch
