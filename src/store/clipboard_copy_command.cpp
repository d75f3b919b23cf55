/*
 * Copies the highlighted grid rows to the clipboard, using the separator configured for export,
 * then clears the highlight and reports success.
 */
#include "clipboard_copy_command.h"

#include "app/app_context.h"
#include "app/settings.h"
#include "app/status_line.h"
#include "clipboard_copy.h"
#include "source_grid.h"
#include "source_grid_view.h"

#include <QClipboard>
#include <QGuiApplication>

void CopySourcesToClipboard(AppContext &context)
{
    const auto range = context.gridView->highlightedRange();
    // With no highlighted range, the clipboard, the highlight and the status line are all left
    // unchanged.
    if (!range)
        return;
    const QString text = ClipboardCopy::sourceLines(context.grid->rows(), range->first, range->second,
                                                    context.settings->exportSeparator.get());
    QGuiApplication::clipboard()->setText(text);
    context.gridView->clearHighlight();
    context.statusLine->setText(ClipboardCopy::kDoneText);
}
