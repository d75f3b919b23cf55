// pz.ini from any bytes: the file loads, settings come out in their ranges, and one value set,
// saved and read back is that value while every other value stays as it read before.
#include "base/ini_file.h"
#include "base/settings.h"
#include "fuzz_check.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Written, saved and read back; the others are only read.
const QString kSection = QStringLiteral("检测设置");
const QString kKey = QStringLiteral("检测并发数");
const std::pair<QString, QString> kOthers[] = {
    {QStringLiteral("检测设置"), QStringLiteral("检测等待")},
    {QStringLiteral("播放设置"), QStringLiteral("播放器路径")},
    {QStringLiteral("导出设置"), QStringLiteral("分割符")},
};
const QString kMissing = QStringLiteral("<missing>");

const QString &iniPath()
{
    static QTemporaryDir dir;
    static const QString path = dir.path() + QStringLiteral("/pz.ini");
    return path;
}

void writeFile(const QString &path, QByteArrayView bytes)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes.data(), bytes.size()) == bytes.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes = FuzzInput::bytes(data, size);
    FUZZ_CHECK(QStringView(IniFile::decode(bytes.toByteArray())).isValidUtf16());

    const QString &path = iniPath();
    writeFile(path, bytes);

    Settings settings;
    loadSettings(settings, path);
    FUZZ_CHECK(settings.checkJobs >= 1 && settings.checkJobs <= SettingsText::kMaxCheckJobs);
    for (const int flag :
         {settings.checkPictureSize.load(), settings.showDelay.load(), settings.allowManyPlayers.load()})
        FUZZ_CHECK(flag == 0 || flag == 1);

    IniFile ini(path);
    FUZZ_CHECK(ini.load());
    QStringList before;
    for (const auto &[section, key] : kOthers)
        before << ini.value(section, key, kMissing);

    ini.setValue(kSection, kKey, QStringLiteral("7"));
    FUZZ_CHECK(ini.value(kSection, kKey, kMissing) == u"7");
    FUZZ_CHECK(ini.save());

    IniFile reread(path);
    FUZZ_CHECK(reread.load());
    FUZZ_CHECK(reread.value(kSection, kKey, kMissing) == u"7");
    QStringList after;
    for (const auto &[section, key] : kOthers)
        after << reread.value(section, key, kMissing);
    FUZZ_CHECK(after == before);
    return 0;
}
