/*
 * Describes every command and option once as `CommandSpec` and `OptionSpec` values, then uses that
 * table both to parse arguments and to write help. `parse` splits arguments into positional words
 * and `--` options and handles the global `--home`, `--wait` and `--help` itself. It holds each
 * command option back until the command word is known, then checks it against that command's
 * specs. `helpText` lists all commands when the name is unknown or empty; otherwise it gives one
 * command's synopsis and an aligned option table. Parser and help share `findCommand` and
 * `findOption`, so a new `OptionSpec` reaches both.
 */
#include "cli/cli_arguments.h"

#include "cli/cli_output.h"

#include <algorithm>

namespace CliArguments {

namespace {

const QString kTool = QStringLiteral("shuxia-cli");
// One day in seconds, the largest `--wait` accepted.
constexpr int kMaxWaitSeconds = 86400;

// Each entry holds, in order: name, label for the positional arguments, their minimum and maximum
// count (-1 is unbounded), summary, details and options. An option with an empty value name is a
// flag. A non-empty choice list limits the value, matched without regard to case.
std::vector<CommandSpec> makeCommands()
{
    std::vector<CommandSpec> list;
    // At least one file and no upper limit.
    list.push_back(CommandSpec{
        QStringLiteral("import"),
        QStringLiteral("文件..."),
        1,
        -1,
        QStringLiteral("从文本文件、M3U/TVBox 列表或小枢匣格式文件（.LSX）导入节目源"),
        QStringLiteral(
            "文本列表中每个含“://”的行成为一条节目源，M3U 与 TVBox 列表按条目导入（与窗口中的导入相同）；"
            "每个文件一次写入，出错时该文件不导入任何一条。"
            "以 .LSX 结尾的文件按小枢匣格式导入（SQLite 3 或 Jet 数据库），不论 --encoding 与 --format 为何。"),
        {OptionSpec{
             QStringLiteral("encoding"),
             QStringLiteral("编码"),
             {QStringLiteral("auto"), QStringLiteral("ansi"), QStringLiteral("utf-8"), QStringLiteral("unicode")},
             QStringLiteral("文件的编码，默认 auto：有 UTF-16 标记时按 UTF-16，是有效的 UTF-8 时按 UTF-8，否则按 GBK")},
         OptionSpec{QStringLiteral("format"),
                    QStringLiteral("格式"),
                    {QStringLiteral("auto"), QStringLiteral("text"), QStringLiteral("tvbox"), QStringLiteral("m3u")},
                    QStringLiteral("列表格式，默认 auto：首个非空行为 #EXTM3U 时按 M3U，有“名称,#genre#”行时按 "
                                   "TVBox，否则按文本")}}});
    list.push_back(CommandSpec{
        QStringLiteral("list"),
        QString(),
        0,
        0,
        QStringLiteral("按 ID 顺序列出节目源"),
        QString(),
        {OptionSpec{QStringLiteral("status"),
                    QStringLiteral("状态"),
                    {QStringLiteral("valid"), QStringLiteral("timeout"), QStringLiteral("failed"),
                     QStringLiteral("unchecked")},
                    QStringLiteral("只列出有效、超时、失效或未检测的节目源")},
         OptionSpec{
             QStringLiteral("format"),
             QStringLiteral("格式"),
             {QStringLiteral("text"), QStringLiteral("tsv")},
             QStringLiteral("text（默认，便于阅读）或 tsv：标题行加 ID、节目名称、直播地址、添加时间、检测信息五列，"
                            "值中的 \\、制表符、回车、换行写作 \\\\ \\t \\r \\n")}}});
    // `--status` has no choices, so the parser accepts any text; `checkSources` maps the names.
    list.push_back(CommandSpec{
        QStringLiteral("check"),
        QString(),
        0,
        0,
        QStringLiteral("检测节目源是否可以播放"),
        QStringLiteral("每条结果按 ID 存入节目源.mdb。在终端上显示进度条，否则每完成一条输出一行。"
                       "Ctrl-C 停止检测：已有结果的都已保存，正在检测的保持原检测信息。"),
        {OptionSpec{QStringLiteral("all"), QString(), {}, QStringLiteral("检测全部节目源")},
         OptionSpec{QStringLiteral("status"),
                    QStringLiteral("文本"),
                    {},
                    QStringLiteral("检测 检测信息 含此文本的节目源（valid、timeout、failed 即 有效、超时、失效）")},
         OptionSpec{QStringLiteral("unchecked"), QString(), {}, QStringLiteral("检测未检测的节目源（默认）")},
         OptionSpec{QStringLiteral("jobs"),
                    QStringLiteral("N"),
                    {},
                    QStringLiteral("同时检测的数量，1 到 64，默认取 pz.ini 的 检测并发数")},
         OptionSpec{QStringLiteral("timeout"),
                    QStringLiteral("毫秒"),
                    {},
                    QStringLiteral("超时时间，默认取 pz.ini 的 检测等待")},
         OptionSpec{QStringLiteral("size"),
                    QString(),
                    {},
                    QStringLiteral("检测有效节目源的画面宽高（pz.ini 的 检测长度=1 时也检测）")},
         OptionSpec{QStringLiteral("delay"),
                    QString(),
                    {},
                    QStringLiteral("在有效结果中记下起播延迟（pz.ini 的 检测延迟=1 时也记下）")}}});
    // Exactly one file.
    list.push_back(CommandSpec{
        QStringLiteral("export"),
        QStringLiteral("文件"),
        1,
        1,
        QStringLiteral("导出节目源为 UTF-8 文本、M3U 或 TVBox 列表，或小枢匣格式文件"),
        QStringLiteral("文本每行 名称 + 分割符 + 地址；分割符与后缀取自 pz.ini（文件名不以该后缀结尾时补上）。"
                       "小枢匣格式（--format lsx）写入全部列，文件名不以 .LSX 结尾时补上。"),
        {OptionSpec{QStringLiteral("filter"),
                    QStringLiteral("范围"),
                    {QStringLiteral("valid"), QStringLiteral("all"), QStringLiteral("failed")},
                    QStringLiteral("valid（默认，检测信息含“有效”）、all 全部、failed（含“失效”）")},
         OptionSpec{QStringLiteral("format"),
                    QStringLiteral("格式"),
                    {QStringLiteral("txt"), QStringLiteral("m3u"), QStringLiteral("tvbox"), QStringLiteral("lsx")},
                    QStringLiteral("txt（默认，上述文本）、m3u（M3U 播放列表，保留导入时的属性与选项行，文件名补 "
                                   ".m3u）、tvbox（按分组写“分组,#genre#”行，文件名补 .txt）或 lsx（小枢匣格式）")}}});
    // `parse` does not check that an option is present, only the value of one that is given.
    list.push_back(
        CommandSpec{QStringLiteral("purge"),
                    QString(),
                    0,
                    0,
                    QStringLiteral("删除全部失效或超时节目源（不可恢复）"),
                    QString(),
                    {OptionSpec{QStringLiteral("status"),
                                QStringLiteral("状态"),
                                {QStringLiteral("failed"), QStringLiteral("timeout")},
                                QStringLiteral("必需：failed 删除检测信息为“失效”的，timeout 删除为“超时”的")}}});
    list.push_back(CommandSpec{QStringLiteral("dedupe"),
                               QString(),
                               0,
                               0,
                               QStringLiteral("删除重复节目源，每组保留最后添加的一条（不可恢复）"),
                               QString(),
                               {OptionSpec{QStringLiteral("by"),
                                           QStringLiteral("列"),
                                           {QStringLiteral("url"), QStringLiteral("name")},
                                           QStringLiteral("必需：url 按直播地址，name 按节目名称")}}});
    // `--yes` is a flag and takes no value.
    list.push_back(CommandSpec{QStringLiteral("clear"),
                               QString(),
                               0,
                               0,
                               QStringLiteral("清空全部节目源（不可恢复）"),
                               QString(),
                               {OptionSpec{QStringLiteral("yes"), QString(), {}, QStringLiteral("必需：确认清空")}}});
    return list;
}

// A null command gives `nullptr`. An option under an unknown command therefore takes no value and
// is reported later.
const OptionSpec *findOption(const CommandSpec *command, const QString &name)
{
    if (!command)
        return nullptr;
    for (const OptionSpec &option : command->options) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

// Choices win over the value name: "--format text|tsv", "--jobs N", and just "--all" for a flag.
QString optionSynopsis(const OptionSpec &option)
{
    QString text = QStringLiteral("--") + option.name;
    if (!option.choices.isEmpty())
        text += u' ' + option.choices.join(u'|');
    else if (!option.valueName.isEmpty())
        text += u' ' + option.valueName;
    return text;
}

} // namespace

const std::vector<CommandSpec> &commands()
{
    // A function-local static is built once, on first call. Pointers from `findCommand` stay valid
    // for the rest of the program.
    static const std::vector<CommandSpec> list = makeCommands();
    return list;
}

const CommandSpec *findCommand(const QString &name)
{
    for (const CommandSpec &command : commands()) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

QString ParsedCommand::value(const QString &option) const
{
    const auto it = options.find(option);
    return it == options.end() ? QString() : it->second;
}

ParseResult parse(const QStringList &arguments)
{
    ParsedCommand parsed;
    QStringList positional;
    // Options seen before the command is known are checked once it is.
    std::vector<std::pair<QString, std::optional<QString>>> pending;
    bool optionsEnded = false;
    const CommandSpec *command = nullptr;

    auto fail = [](const QString &error) { return ParseResult{std::nullopt, error}; };

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // Words without a dash, a lone "-", and everything after "--" are positional.
        if (optionsEnded || !argument.startsWith(u'-') || argument == QStringLiteral("-")) {
            positional << argument;
            continue;
        }
        if (argument == QStringLiteral("--")) {
            optionsEnded = true;
            continue;
        }
        // `-h` and `--help` are accepted anywhere, even after the command.
        if (argument == QStringLiteral("-h") || argument == QStringLiteral("--help")) {
            parsed.help = true;
            continue;
        }
        // Any other single-dash word fails at once.
        if (!argument.startsWith(QStringLiteral("--")))
            return fail(QStringLiteral("未知选项 %1").arg(argument));
        QString name = argument.mid(2);
        std::optional<QString> value;
        // "--jobs=8" splits into name and value. "--jobs=" gives a value that is present but
        // empty.
        const qsizetype equals = name.indexOf(u'=');
        if (equals >= 0) {
            value = name.mid(equals + 1);
            name.truncate(equals);
        }
        // `--home` and `--wait` are global and may come before the command. Without "=" they take
        // the next argument.
        if (name == QStringLiteral("home")) {
            if (!value) {
                if (i + 1 >= arguments.size())
                    return fail(QStringLiteral("选项 --home 缺少文件夹"));
                value = arguments[++i];
            }
            if (value->isEmpty())
                return fail(QStringLiteral("选项 --home 缺少文件夹"));
            parsed.home = *value;
            continue;
        }
        if (name == QStringLiteral("wait")) {
            if (!value) {
                if (i + 1 >= arguments.size())
                    return fail(QStringLiteral("选项 --wait 缺少秒数"));
                value = arguments[++i];
            }
            bool ok = false;
            const int seconds = value->trimmed().toInt(&ok, 10);
            // Whole seconds from 0 to 86400 only; "-1" or "1.5" fail.
            if (!ok || seconds < 0 || seconds > kMaxWaitSeconds)
                return fail(
                    QStringLiteral("--wait 须是 0 到 %1 的整数（秒），不是“%2”").arg(kMaxWaitSeconds).arg(*value));
            parsed.waitSeconds = seconds;
            continue;
        }
        // Whether the next argument is this option's value depends on the command, so the
        // command's own options follow it.
        if (positional.isEmpty())
            return fail(QStringLiteral("选项 --%1 须写在命令之后").arg(name));
        // The command is looked up once, from the first positional word. "help" maps to no
        // command, so an option after it never takes the next argument.
        if (!command)
            command = findCommand(positional.first() == QStringLiteral("help") ? QString() : positional.first());
        const OptionSpec *option = findOption(command, name);
        // Only a known option with a value name takes the next argument. "check --jobs 8" consumes
        // 8, while "check --all x" leaves x positional and later fails on the maximum of 0.
        if (option && !option->valueName.isEmpty() && !value) {
            if (i + 1 >= arguments.size())
                return fail(QStringLiteral("选项 --%1 缺少值").arg(name));
            value = arguments[++i];
        }
        // Kept unchecked here and validated after the loop against the final command.
        pending.emplace_back(name, value);
    }

    // "help check" sets `help` and names `check`; "help a b" fails.
    if (!positional.isEmpty() && positional.first() == QStringLiteral("help")) {
        parsed.help = true;
        positional.removeFirst();
        if (positional.size() > 1)
            return fail(QStringLiteral("help 只接受一个命令名"));
    }
    if (!positional.isEmpty())
        parsed.command = positional.takeFirst();
    command = findCommand(parsed.command);
    if (!parsed.command.isEmpty() && !command)
        return fail(QStringLiteral("未知命令 %1（命令列表见 %2 --help）").arg(parsed.command, kTool));
    // With help, held-back options and argument counts are not checked.
    if (parsed.help)
        return ParseResult{parsed, QString()};
    if (!command)
        return fail(QStringLiteral("缺少命令（命令列表见 %1 --help）").arg(kTool));

    for (const auto &[name, value] : pending) {
        const OptionSpec *option = findOption(command, name);
        if (!option)
            return fail(QStringLiteral("命令 %1 没有选项 --%2").arg(command->name, name));
        if (option->valueName.isEmpty()) {
            // A flag given a value, as in "--all=1", fails.
            if (value)
                return fail(QStringLiteral("选项 --%1 不带值").arg(name));
            parsed.options[name] = QString();
            continue;
        }
        if (!value)
            return fail(QStringLiteral("选项 --%1 缺少值").arg(name));
        QString taken = *value;
        if (!option->choices.isEmpty()) {
            // Matched without regard to case, then replaced by the spec's spelling: "--format TSV"
            // becomes "tsv".
            const auto choice =
                std::find_if(option->choices.begin(), option->choices.end(),
                             [&taken](const QString &c) { return c.compare(taken, Qt::CaseInsensitive) == 0; });
            if (choice == option->choices.end())
                return fail(
                    QStringLiteral("选项 --%1 的值只能是 %2，不是“%3”").arg(name, option->choices.join(u'|'), taken));
            taken = *choice;
        }
        // A repeated option keeps the later value.
        parsed.options[name] = taken;
    }

    // Counted after the command word was removed. For example, export with no file reports "命令
    // export 缺少文件".
    if (positional.size() < command->minArguments)
        return fail(QStringLiteral("命令 %1 缺少%2").arg(command->name, command->arguments));
    // -1 means no limit. The word reported is the first one past the limit.
    if (command->maxArguments >= 0 && positional.size() > command->maxArguments)
        return fail(QStringLiteral("命令 %1 多出参数 %2").arg(command->name, positional.at(command->maxArguments)));
    parsed.arguments = positional;
    return ParseResult{parsed, QString()};
}

QString helpText(const QString &commandName)
{
    const CommandSpec *command = findCommand(commandName);
    QString text;
    if (!command) {
        text += QStringLiteral("用法: %1 [--home 文件夹] 命令 [参数] [选项]\n\n").arg(kTool);
        text += QStringLiteral(
            "在程序文件夹的 节目源.mdb 与 pz.ini 上工作，与窗口程序相同。程序文件夹是 --home 给出的文件夹，\n"
            "否则是环境变量 SHUXIA_HOME 给出的，否则是本程序所在的文件夹；该文件夹不可写时 (例如装自软件包)\n"
            "是 ~/.local/share/shuxia。\n"
            "另一个程序正在写入 节目源.mdb 时等待它完成，最多 --wait 秒（默认 60 秒），超过则放弃并报错。\n\n命令:\n");
        // Names are padded to 8 columns so the summaries line up.
        for (const CommandSpec &c : commands())
            text += QStringLiteral("  %1  %2\n").arg(c.name.leftJustified(8), c.summary);
        text += QStringLiteral("\n各命令的说明: %1 命令 --help\n").arg(kTool);
        text += QStringLiteral("退出码: 0 成功，1 执行失败，2 用法错误，130 检测被 Ctrl-C 中断\n");
        return text;
    }
    text += QStringLiteral("用法: %1 [--home 文件夹] %2").arg(kTool, command->name);
    if (!command->arguments.isEmpty())
        text += u' ' + command->arguments;
    for (const OptionSpec &option : command->options)
        text += QStringLiteral(" [") + optionSynopsis(option) + u']';
    text += QStringLiteral("\n\n") + command->summary + QStringLiteral("。");
    if (!command->details.isEmpty())
        text += command->details;
    text += QStringLiteral("\n\n选项:\n");
    std::vector<std::pair<QString, QString>> rows;
    for (const OptionSpec &option : command->options)
        rows.emplace_back(optionSynopsis(option), option.help);
    // Global options follow the command's own, so they are listed in every command's help.
    rows.emplace_back(QStringLiteral("--home 文件夹"), QStringLiteral("程序文件夹（节目源.mdb 与 pz.ini 所在）"));
    rows.emplace_back(
        QStringLiteral("--wait 秒"),
        QStringLiteral("节目源.mdb 正被其他程序（窗口或另一个 shuxia-cli）写入时最多等待的秒数，默认 60"));
    rows.emplace_back(QStringLiteral("--help"), QStringLiteral("显示本说明"));
    // Aligned by display width, not character count, so mixed-width text lines up.
    int width = 0;
    for (const auto &[synopsis, help] : rows)
        width = std::max(width, CliOutput::displayWidth(synopsis));
    for (const auto &[synopsis, help] : rows)
        text += QStringLiteral("  ") + CliOutput::padded(synopsis, width) + QStringLiteral("  ") + help + u'\n';
    return text;
}

} // namespace CliArguments
