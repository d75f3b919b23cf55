/*
 * Sets up Qt's own texts and the default font before any window opens. programLocale() picks the
 * program's locale from the system's. installQtTranslations() makes that locale the default and
 * loads Qt's catalogue for it into a translator parented to the application object. defaultFont()
 * starts from the system's general font, puts in the first preferred face that is installed, and
 * sets a fixed pixel size.
 */
#include "base/ui/kit_start.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QTranslator>

namespace KitStart {

namespace {

constexpr int kFontPixels = 12;

// Faces in order of preference: the classic Song face under its Chinese and English names, then
// the Noto CJK faces the install script provides (serif first: it is the closer match).
const QStringList &preferredFamilies()
{
    // Built on first use and kept for the program's life; the list order is the preference order
    // that chooseFontFamily() walks.
    static const QStringList families{
        QStringLiteral("宋体"),
        QStringLiteral("SimSun"),
        QStringLiteral("Noto Serif CJK SC"),
        QStringLiteral("Noto Sans CJK SC"),
        QStringLiteral("Source Han Serif SC"),
        QStringLiteral("Source Han Sans SC"),
        QStringLiteral("WenQuanYi Zen Hei"),
    };
    return families;
}

} // namespace

QLocale programLocale(const QLocale &system)
{
    if (system.language() == QLocale::Chinese) {
        // Example: zh_HK gives traditional Chinese for Taiwan, while zh_SG or any non-Chinese
        // system falls through to simplified Chinese for China.
        const bool traditional = system.script() == QLocale::TraditionalHanScript
                                 || system.territory() == QLocale::Taiwan || system.territory() == QLocale::HongKong
                                 || system.territory() == QLocale::Macao;
        if (traditional)
            return QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan);
    }
    return QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
}

bool installQtTranslations(const QLocale &system, QString *error)
{
    const QLocale locale = programLocale(system);
    // Set before loading, so the default locale changes even when no catalogue is found.
    QLocale::setDefault(locale);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Lives as long as the application; Qt keeps only a pointer.
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"), folder)) {
        // On failure the translator is deleted at once rather than left hanging on the application
        // object.
        delete translator;
        if (error)
            *error = QStringLiteral("no Qt catalogue for ") + locale.name() + QStringLiteral(" in ") + folder;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

QString chooseFontFamily(const QStringList &available)
{
    for (const QString &family : preferredFamilies()) {
        // Case is ignored in the match, but the preferred list's own spelling is returned; no
        // match, including an empty list, gives an empty string.
        if (available.contains(family, Qt::CaseInsensitive))
            return family;
    }
    return QString();
}

QFont defaultFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QString family = chooseFontFamily(QFontDatabase::families());
    if (!family.isEmpty())
        font.setFamilies({family});
    // A pixel size replaces the system font's point size, while the system font's other attributes
    // stay.
    font.setPixelSize(kFontPixels);
    return font;
}

} // namespace KitStart
