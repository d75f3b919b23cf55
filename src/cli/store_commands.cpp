/*
 * Implements the store subcommands on the program folder: run picks a handler by name, and each
 * handler here checks its options, opens the home through openHome, works on the store and prints
 * its result lines. Import reads every text file before the store is opened; list and the text and
 * TVBox exports read all rows into memory, while the M3U and exchange exports write from the store
 * directly. Purge, dedupe and clear each run one fixed removal statement through
 * removeByStatement.
 */
#include "cli/cli_commands.h"

#include "base/status_line.h"
#include "cli/cli_home.h"
#include "cli/cli_output.h"
#include "cli/import_decoding.h"
#include "cli/source_listing.h"
#include "exchange/exchange_export.h"
#include "exchange/exchange_import.h"
#include "exchange/exchange_texts.h"
#include "export/playlist_export.h"
#include "export/text_export.h"
#include "import/add_time.h"
#include "import/import_road.h"
#include "import/text_import.h"
#include "store/deletion.h"
#include "store/source_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace CliArguments;

namespace CliCommands {

namespace {

// Prints the error as one stderr line and hands back the exit code, kExitFailed unless a usage
// code is passed.
int fail(const QString &error, int code = kExitFailed)
{
    CliOutput::error(error);
    return code;
}

// Fills rows with every stored source; on failure prints the store's reason and returns false,
// leaving the exit code to the caller.
bool readStore(CliHome &home, std::vector<SourceRow> &rows)
{
    QString error;
    if (SourceStore::readAll(home.connection, rows, &error))
        return true;
    CliOutput::error(QStringLiteral("读取节目源失败: ") + error);
    return false;
}

// Runs one of the fixed removal statements and reports how many sources it took.
int removeByStatement(const ParsedCommand &command, const QString &statement, const QString &what)
{
    CliHome home;
    if (const QString error = openHome(command.home, home); !error.isEmpty())
        return fail(error);
    qint64 removed = 0;
    // The statement runs with no bound values; the count Execute puts in removed is what the
    // success line prints.
    if (!home.connection.Execute(statement, {}, &removed))
        return fail(QStringLiteral("删除失败: ") + home.connection.LastError());
    CliOutput::line(QStringLiteral("已删除%1: %2 条").arg(what).arg(removed));
    return kExitOk;
}

// Any format other than M3u is captioned as a TVBox list; it is only called for imports that were
// not plain text.
QString formatCaption(ListFormat format)
{
    return format == ListFormat::M3u ? QStringLiteral("M3U播放列表") : QStringLiteral("TVBox列表");
}

} // namespace

int run(const ParsedCommand &command)
{
    // Help wins over the command: with --help the named command's help, or the whole tool's when
    // none is named, is printed and nothing runs.
    if (command.help) {
        CliOutput::help(helpText(command.command));
        return kExitOk;
    }
    using Handler = int (*)(const ParsedCommand &);
    const std::pair<const char16_t *, Handler> handlers[] = {
        {u"import", importFiles}, {u"list", listSources},     {u"check", checkSources}, {u"export", exportSources},
        {u"purge", purgeSources}, {u"dedupe", dedupeSources}, {u"clear", clearSources},
    };
    for (const auto &[name, handler] : handlers) {
        // Names are compared exactly; an unknown or empty command is a usage error with exit code
        // 2.
        if (command.command == QStringView(name))
            return handler(command);
    }
    return fail(QStringLiteral("未知命令 ") + command.command, kExitUsage);
}

int importFiles(const ParsedCommand &command)
{
    // An absent option defaults to auto; an unknown value is rejected before any file is touched.
    const auto encoding = importEncodingFromName(
        command.has(QStringLiteral("encoding")) ? command.value(QStringLiteral("encoding")) : QStringLiteral("auto"));
    if (!encoding)
        return fail(QStringLiteral("未知编码 ") + command.value(QStringLiteral("encoding")), kExitUsage);
    const auto format = ListFormatFromName(
        command.has(QStringLiteral("format")) ? command.value(QStringLiteral("format")) : QStringLiteral("auto"));
    if (!format)
        return fail(QStringLiteral("未知格式 ") + command.value(QStringLiteral("format")), kExitUsage);

    // Every text file is read before anything is stored: a missing one stops the whole import.
    // Exchange files are read by their own import, in their turn.
    std::vector<QByteArray> contents;
    for (const QString &path : command.arguments) {
        // An empty placeholder keeps contents index-aligned with command.arguments, so the second
        // loop uses i for both.
        if (RoadOfChosenFile(path) == ImportRoad::ExchangeFile) {
            contents.emplace_back();
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("无法读取 %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
        contents.push_back(file.readAll());
        // A read error after a successful open still stops the import before the store is opened.
        if (file.error() != QFileDevice::NoError)
            return fail(QStringLiteral("无法读取 %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    }

    CliHome home;
    if (const QString error = openHome(command.home, home); !error.isEmpty())
        return fail(error);
    StatusLine status;
    int total = 0;
    // Files are stored one by one in argument order; the first failure ends the loop, after the
    // running total of the earlier files has been printed.
    for (size_t i = 0; i < contents.size(); ++i) {
        const QString path = QDir::toNativeSeparators(command.arguments[qsizetype(i)]);
        if (RoadOfChosenFile(command.arguments[qsizetype(i)]) == ImportRoad::ExchangeFile) {
            // The exchange import gets the file's absolute path and the store path, not the open
            // connection.
            const ExchangeImportResult result = ImportExchangeFile(
                QFileInfo(command.arguments[qsizetype(i)]).absoluteFilePath(), home.storePath, status, nullptr, false);
            if (!result.stored) {
                // Example: files of 120 and 30 sources followed by a failing third print both
                // per-file lines, then 共导入: 150 条, then the error line.
                if (total > 0)
                    CliOutput::line(QStringLiteral("共导入: %1 条").arg(total));
                return fail(QStringLiteral("导入 %1 失败，未导入任何节目源: %2").arg(path, result.error));
            }
            total += int(result.count);
            CliOutput::line(QStringLiteral("%1: 导入 %2 条").arg(path).arg(result.count));
            continue;
        }
        // Every text file is decoded with the same encoding choice; Auto decides per file from
        // that file's own bytes.
        const QString text = decodeImportBytes(contents[i], *encoding);
        const TextImportResult result = ImportTextSources(text, home.storePath, status, systemClock, nullptr, *format);
        if (!result.stored) {
            if (total > 0)
                CliOutput::line(QStringLiteral("共导入: %1 条").arg(total));
            return fail(QStringLiteral("导入 %1 失败，该文件未导入任何节目源: %2").arg(path, result.error));
        }
        total += result.accepted;
        // A plain text import prints just the count; any other format found adds its caption.
        if (result.format == ListFormat::Text)
            CliOutput::line(QStringLiteral("%1: 导入 %2 条").arg(path).arg(result.accepted));
        else
            CliOutput::line(QStringLiteral("%1: 导入 %2 条（%3）")
                                .arg(path)
                                .arg(result.accepted)
                                .arg(formatCaption(result.format)));
    }
    CliOutput::line(QStringLiteral("共导入: %1 条").arg(total));
    return kExitOk;
}

int listSources(const ParsedCommand &command)
{
    std::optional<SourceListing::StatusChoice> choice;
    if (command.has(QStringLiteral("status"))) {
        choice = SourceListing::statusChoiceFromName(command.value(QStringLiteral("status")));
        if (!choice)
            return fail(QStringLiteral("未知状态 ") + command.value(QStringLiteral("status")), kExitUsage);
    }
    // Anything but tsv, including no --format at all, gives the readable table.
    const bool tsv = command.value(QStringLiteral("format")) == QStringLiteral("tsv");

    CliHome home;
    if (const QString error = openHome(command.home, home); !error.isEmpty())
        return fail(error);
    std::vector<SourceRow> rows;
    if (!readStore(home, rows))
        return kExitFailed;

    // Pointers into rows stay valid because rows is neither changed nor freed before the text is
    // written.
    std::vector<const SourceRecord *> taken;
    for (const SourceRow &row : rows) {
        if (SourceListing::passes(row.record, choice))
            taken.push_back(&row.record);
    }
    QString text;
    if (tsv) {
        text = SourceListing::tsvHeader() + u'\n';
        for (const SourceRecord *record : taken)
            text += SourceListing::tsvLine(*record) + u'\n';
    } else {
        // The whole listing is built in memory and written with one raw call.
        text = SourceListing::readableLines(taken).join(u'\n') + u'\n';
    }
    CliOutput::raw(text);
    return kExitOk;
}

int exportSources(const ParsedCommand &command)
{
    // Without --filter only valid sources are exported; an unknown name is rejected before the
    // home is opened.
    const QString filterName =
        command.has(QStringLiteral("filter")) ? command.value(QStringLiteral("filter")) : QStringLiteral("valid");
    ExportRowFilter filter = ExportRowFilter::Valid;
    if (filterName == QStringLiteral("all"))
        filter = ExportRowFilter::All;
    else if (filterName == QStringLiteral("failed"))
        filter = ExportRowFilter::Failed;
    else if (filterName != QStringLiteral("valid"))
        return fail(QStringLiteral("未知范围 ") + filterName, kExitUsage);

    CliHome home;
    if (const QString error = openHome(command.home, home); !error.isEmpty())
        return fail(error);
    const QString format =
        command.has(QStringLiteral("format")) ? command.value(QStringLiteral("format")) : QStringLiteral("txt");
    if (format == QStringLiteral("m3u")) {
        // Straight from the store into the file: a large store is never held in memory.
        const QString path = PlaylistExport::exportPath(PlaylistKind::M3u, command.arguments.first());
        qint64 written = 0;
        QString error;
        // On success written holds the number of sources written, which the success line prints;
        // on failure error holds the reason.
        if (!PlaylistExport::writeStoreM3u(home.connection, path, filter, &written, &error))
            return fail(QStringLiteral("无法写入 %1: %2").arg(QDir::toNativeSeparators(path), error));
        CliOutput::line(TextExport::kSucceeded
                        + QStringLiteral(" 共导出: %1 条，文件: %2").arg(written).arg(QDir::toNativeSeparators(path)));
        return kExitOk;
    }
    if (format == QStringLiteral("lsx")) {
        // The chosen name gets .LSX once: a name that already ends so is taken as it is.
        QString chosen = command.arguments.first();
        if (chosen.endsWith(ExchangeTexts::kExtension, Qt::CaseInsensitive))
            chosen.chop(ExchangeTexts::kExtension.size());
        // The rows go from the store to the file inside SQLite, never through the tool's memory.
        StatusLine status;
        const ExchangeExportResult result =
            ExportStoreToExchangeFile(home.storePath, TextExport::filterText(filter), chosen, status);
        if (!result.written)
            return fail(ExchangeTexts::exportFailed(result.error));
        CliOutput::line(
            ExchangeTexts::kExportSucceeded
            + QStringLiteral(" 共导出: %1 条，文件: %2").arg(result.count).arg(QDir::toNativeSeparators(result.path)));
        return kExitOk;
    }
    // Only the tvbox and txt exports read all rows; an unknown format is reported only after this
    // read, as the store is already open.
    std::vector<SourceRow> rows;
    if (!readStore(home, rows))
        return kExitFailed;
    if (format == QStringLiteral("tvbox")) {
        const PlaylistKind kind = PlaylistKind::TvBox;
        // rows is moved into takeRecords, so it must not be used after this line.
        const std::vector<SourceRecord> records = PlaylistExport::takeRecords(std::move(rows), filter);
        const QString path = PlaylistExport::exportPath(kind, command.arguments.first());
        if (const QString error = PlaylistExport::writeFile(path, kind, records); !error.isEmpty())
            return fail(QStringLiteral("无法写入 %1: %2").arg(QDir::toNativeSeparators(path), error));
        CliOutput::line(TextExport::kSucceeded
                        + QStringLiteral(" 共导出: %1 条，文件: %2")
                              .arg(qint64(records.size()))
                              .arg(QDir::toNativeSeparators(path)));
        return kExitOk;
    }
    if (format != QStringLiteral("txt"))
        return fail(QStringLiteral("未知格式 ") + format, kExitUsage);

    const std::vector<TextExport::ExportLine> lines = TextExport::takeLines(rows, filter);
    // exportPath gets the first positional argument and the settings' suffix, and the separator
    // also comes from the settings read from the home's ini file.
    const QString path = TextExport::exportPath(command.arguments.first(), home.settings.exportSuffix.get());
    if (const QString error = TextExport::writeFile(path, lines, home.settings.exportSeparator.get()); !error.isEmpty())
        return fail(QStringLiteral("无法写入 %1: %2").arg(QDir::toNativeSeparators(path), error));
    CliOutput::line(
        TextExport::kSucceeded
        + QStringLiteral(" 共导出: %1 条，文件: %2").arg(qint64(lines.size())).arg(QDir::toNativeSeparators(path)));
    return kExitOk;
}

int purgeSources(const ParsedCommand &command)
{
    // Any value other than failed or timeout is a usage error, and the home is never opened for
    // it.
    const QString status = command.value(QStringLiteral("status"));
    if (status == QStringLiteral("failed"))
        return removeByStatement(command, Deletion::statement(Deletion::FilteredRemoval::Failed),
                                 QStringLiteral("失效节目源"));
    if (status == QStringLiteral("timeout"))
        return removeByStatement(command, Deletion::statement(Deletion::FilteredRemoval::TimedOut),
                                 QStringLiteral("超时节目源"));
    return fail(QStringLiteral("purge 需要 --status failed 或 --status timeout"), kExitUsage);
}

int dedupeSources(const ParsedCommand &command)
{
    // Same shape as purge: the option chooses the fixed statement, and anything else is a usage
    // error.
    const QString by = command.value(QStringLiteral("by"));
    if (by == QStringLiteral("url"))
        return removeByStatement(command, Deletion::statement(Deletion::FilteredRemoval::DuplicateUrls),
                                 QStringLiteral("地址重复的节目源"));
    if (by == QStringLiteral("name"))
        return removeByStatement(command, Deletion::statement(Deletion::FilteredRemoval::DuplicateNames),
                                 QStringLiteral("名称重复的节目源"));
    return fail(QStringLiteral("dedupe 需要 --by url 或 --by name"), kExitUsage);
}

int clearSources(const ParsedCommand &command)
{
    // --yes is required because the statement deletes every source; only its presence counts, not
    // its value.
    if (!command.has(QStringLiteral("yes")))
        return fail(QStringLiteral("clear 会删除全部节目源且不可恢复，确认请加 --yes"), kExitUsage);
    return removeByStatement(command, Deletion::kClearAllStatement, QStringLiteral("全部节目源"));
}

} // namespace CliCommands
