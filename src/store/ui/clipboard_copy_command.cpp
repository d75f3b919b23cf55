/*
 * Copies the highlighted grid rows to the clipboard, using the separator from settings, then
 * clears the highlight and shows the done text. With no highlight the function returns at once,
 * leaving the clipboard and status line as they were.
 */
#include "store/ui/clipboard_copy_command.h"

#include "base/ui/app_context.h"
#include "base/settings.h"
#include "base/status_line.h"
#include "store/clipboard_copy.h"
#include "store/ui/source_grid.h"
#include "store/ui/source_grid_view.h"

#include <QClipboard>
#include <QGuiApplication>

void CopySourcesToClipboard(AppContext &context)
{
    const auto range = context.gridView->highlightedRange();
    if (!range)
        return;
    const QString text = ClipboardCopy::sourceLines(context.grid->rows(), range->first, range->second,
                                                    context.settings->exportSeparator.get());
    QGuiApplication::clipboard()->setText(text);
    context.gridView->clearHighlight();
    context.statusLine->setText(ClipboardCopy::kDoneText);
}
