#pragma once

#include "import/add_time.h"
#include "import/import_road.h"
#include "import/pending_import_bytes.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class EncodingWindow;
class TextImportQueue;
struct AppContext;

// The three roads by which sources enter: a chosen file, a dropped file and manual entry. Text
// lists go through 编码窗口; confirmed text is imported on a worker, after which the grid is
// reloaded on this object's (the UI) thread.
class ImportController : public QObject
{
    Q_OBJECT
public:
    explicit ImportController(AppContext &context, ImportClock clock = systemClock);
    ~ImportController() override;

    // "选择文件导入节目源": the open dialog, then ImportChosenFile.
    void ChooseFileCommand();
    // "手动添加节目源(支持批量)": 编码窗口 with its combo box disabled.
    void ManualEntryCommand();
    // A .txt or .tv file opens 编码窗口 with its bytes; an .LSX file goes to the exchange import.
    void ImportChosenFile(const QString &path);
    // One file of a drop of count files (index from 1); only a drop of one file imports.
    void OnFileDropped(int count, int index, const QString &path, const QString &extension);
    // The main window's drop: each path in turn through OnFileDropped.
    void FilesDropped(const QStringList &paths);

    // Opens 编码窗口 on the pending bytes; a window already open is replaced.
    void OpenEncodingWindow();
    EncodingWindow *encodingWindow() const;
    PendingImportBytes &pendingBytes() { return m_pending; }
    std::atomic<int> &manualEntryFlag() { return m_manualEntryFlag; }
    // An import runs or waits for the one before it.
    bool importBusy() const;

    // Runs an import job on the worker of the text imports, after those started before it.
    void queueImportJob(std::function<void(const std::atomic<bool> &cancel)> job);

    // Where .LSX files go once the exchange import exists; until then they go nowhere.
    void setExchangeImport(std::function<void(const QString &path)> import) { m_exchangeImport = std::move(import); }

private:
    void route(ImportRoad road, const QString &path);
    void startTextImport(const QString &text);
    TextImportQueue &queue();
    void reloadAfterImport();

    AppContext &m_context;
    const ImportClock m_clock;
    PendingImportBytes m_pending;
    std::atomic<int> m_manualEntryFlag{0};
    QPointer<EncodingWindow> m_window;
    std::function<void(const QString &path)> m_exchangeImport;
    std::unique_ptr<TextImportQueue> m_queue;
};
