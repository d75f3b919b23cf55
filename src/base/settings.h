#pragma once

#include "base/atomic_text.h"

#include <QString>

#include <atomic>
#include <cstdint>

// Which external player plays a source.
enum class PlayerKind : int { Vlc = 0, CustomPath = 1, PotPlayer = 2 };

// The program-wide settings, backed by pz.ini. Workers read them while the settings window may
// write them back: integers are atomics, texts are replaced whole.
struct Settings
{
    std::atomic<int> checkPictureSize{0};            // [检测设置] 检测长度
    std::atomic<int> showDelay{0};                   // [检测设置] 检测延迟
    std::atomic<int> checkWaitMs{30000};             // [检测设置] 检测等待
    std::atomic<int> sizeWaitMs{20000};              // [检测设置] 长宽等待
    std::atomic<int> defaultColour{0};               // [界面配色] 默认颜色
    std::atomic<int> checkingColour{15346453};       // [界面配色] 检测颜色
    std::atomic<int> validColour{0};                 // [界面配色] 有效颜色
    std::atomic<int> timeoutColour{13643728};        // [界面配色] 超时颜色
    std::atomic<int> failedColour{3672567};          // [界面配色] 失效颜色
    AtomicText exportSeparator{QStringLiteral(",")}; // [导出设置] 分割符
    AtomicText exportSuffix{QStringLiteral("txt")};  // [导出设置] 后缀
    std::atomic<int> playerKind{0};                  // [播放设置] 播放器类型
    AtomicText playerPath;                           // [播放设置] 播放器路径
    std::atomic<int> allowManyPlayers{0};            // [播放设置] 是否允许多个播放器
    std::atomic<int> checkJobs{1};                   // [检测设置] 检测并发数: probes running at once, 1 to 64
};

namespace SettingsText {
// The leading decimal integer of a text: optional blanks, an optional sign, digits; stops at the
// first other character. "2.5" gives 2, "abc" gives 0. Clamped to 32 bits.
int parseInt(const QString &text);
// Seconds typed in the settings window, as milliseconds: "2.5" gives 2500, "30" 30000, "abc" 0.
int parseSecondsAsMs(const QString &text);
// Milliseconds shown as seconds without trailing zeros: 2500 gives "2.5", 30000 gives "30".
QString formatMsAsSeconds(int ms);
// The number of probes at once: a whole number from 1 to 64; anything else gives 1.
int parseCheckJobs(const QString &text);
inline constexpr int kMaxCheckJobs = 64;
} // namespace SettingsText

void loadSettings(Settings &settings, const QString &iniPath);
bool saveSettings(const Settings &settings, const QString &iniPath);
