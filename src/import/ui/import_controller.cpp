/*
 * Routes each way a source enters (the open dialog, a drop on the main window, manual entry)
 * either to the exchange import or into the encoding window, which decodes the bytes this
 * controller keeps pending. Confirmed text goes to a TextImportQueue created on first use, and
 * each finished import schedules a grid reload on this object's thread. The window holds the
 * pending bytes and the manual-entry flag by reference, so the controller deletes it before those
 * members go.
 */
#include "import/ui/import_controller.h"

#include "base/ui/app_context.h"
#include "base/user_prompts.h"
#include "import/text_import_queue.h"
#include "import/ui/encoding_window.h"

#include <QFile>

namespace {

QByteArray readWholeFile(const QString &path)
{
    // A file that cannot be read gives no bytes; the window opens all the same.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

ImportController::ImportController(AppContext &context, ImportClock clock)
    : m_context(context)
    , m_clock(std::move(clock))
{
}

ImportController::~ImportController()
{
    // The worker uses the status line; it must end before the program's objects go.
    m_queue.reset();
    // The QPointer is null when the window has already deleted itself, and deleting null does
    // nothing.
    delete m_window.data();
}

void ImportController::ChooseFileCommand()
{
    ImportChosenFile(m_context.prompts->askOpenFileName(QString(), QString(), QString()));
}

void ImportController::ManualEntryCommand()
{
    // The window's constructor reads and clears this flag, so it must be set before the window is
    // built.
    m_manualEntryFlag = 1;
    OpenEncodingWindow();
}

void ImportController::ImportChosenFile(const QString &path)
{
    route(RoadOfChosenFile(path), path);
}

void ImportController::OnFileDropped(int count, int index, const QString &path, const QString &extension)
{
    Q_UNUSED(index);
    route(RoadOfDroppedFile(count, extension), path);
}

void ImportController::FilesDropped(const QStringList &paths)
{
    const int count = int(paths.size());
    // count includes empty paths, and the index is the position in the whole list: with two paths
    // of which one is empty, the other still reports count 2.
    for (int i = 0; i < count; ++i) {
        if (!paths[i].isEmpty())
            OnFileDropped(count, i + 1, paths[i], DroppedFileExtension(paths[i]));
    }
}

void ImportController::route(ImportRoad road, const QString &path)
{
    switch (road) {
    case ImportRoad::TextList:
        m_pending.set(readWholeFile(path));
        OpenEncodingWindow();
        break;
    case ImportRoad::ExchangeFile:
        if (m_exchangeImport)
            m_exchangeImport(path);
        break;
    case ImportRoad::None:
        break;
    }
}

void ImportController::OpenEncodingWindow()
{
    // The old window refers to the same pending bytes and flag, so it is removed before a new one
    // takes them.
    delete m_window.data();
    m_window = new EncodingWindow(m_pending, m_manualEntryFlag, m_context.mainWindow);
    connect(m_window, &EncodingWindow::importConfirmed, this, &ImportController::startTextImport);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

EncodingWindow *ImportController::encodingWindow() const
{
    return m_window.data();
}

bool ImportController::importBusy() const
{
    return m_queue && m_queue->busy();
}

TextImportQueue &ImportController::queue()
{
    if (!m_queue) {
        // Created on first use, so no worker exists until an import is started.
        m_queue = std::make_unique<TextImportQueue>(
            m_context.storePath, *m_context.statusLine, m_clock, [this](const TextImportResult &) {
                // The result callback may run off this thread; a queued call moves the reload onto
                // this object's thread.
                QMetaObject::invokeMethod(this, &ImportController::reloadAfterImport, Qt::QueuedConnection);
            });
    }
    return *m_queue;
}

void ImportController::startTextImport(const QString &text)
{
    queue().enqueue(text);
}

void ImportController::queueImportJob(std::function<void(const std::atomic<bool> &cancel)> job)
{
    queue().enqueueJob(std::move(job));
}

void ImportController::reloadAfterImport()
{
    // The reload itself waits out a probe that holds a player.
    if (m_context.reloadGrid)
        m_context.reloadGrid();
}
