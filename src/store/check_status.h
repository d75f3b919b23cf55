#pragma once

#include <QString>

#include <cstdint>

struct Settings;

// The texts of 检测信息 and the row colour each one gives.
namespace CheckStatus {

inline const QString kValid = QStringLiteral("有效");
inline const QString kTimedOut = QStringLiteral("超时");
inline const QString kFailed = QStringLiteral("失效");
inline const QString kChecking = QStringLiteral("检测中...");

// "有效", "有效 1234MS", either followed by " 宽:640 高:360".
QString validText(bool showDelay, qint64 delayMs);
QString withPictureSize(const QString &validText, int width, int height);

bool isValid(const QString &status); // contains 有效, letter case ignored
std::uint32_t rowColour(const QString &status, const Settings &settings);

} // namespace CheckStatus
