#pragma once

struct AppContext;

// Copies the highlighted rows to the clipboard as name, separator, URL and CR LF per line, then
// clears the highlight.
void CopySourcesToClipboard(AppContext &context);
