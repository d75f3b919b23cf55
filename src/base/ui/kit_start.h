#pragma once

#include <QFont>
#include <QLocale>
#include <QString>
#include <QStringList>

// What the window kit sets up before the first window: Qt's own texts (dialogs, message boxes,
// input boxes) in Chinese, and the default font.
namespace KitStart {

// The locale the program speaks: Chinese in traditional script where the system asks for it
// (Taiwan, Hong Kong, Macau or an explicit Hant script), simplified Chinese everywhere else.
QLocale programLocale(const QLocale &system);

// Loads Qt's catalogue for programLocale(system) and makes that locale the default. False (and
// why in *error) when the catalogue is not installed; the program then goes on in English.
bool installQtTranslations(const QLocale &system, QString *error = nullptr);

// "宋体" when the system has it, else a CJK face, else the system's default family.
QString chooseFontFamily(const QStringList &available);
// The kit's default font: chooseFontFamily() of the installed families, 12 pixels.
QFont defaultFont();

} // namespace KitStart
