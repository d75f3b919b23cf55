#pragma once

#include <QStringList>

// The files named on the command line (paths or file:// addresses, as a file manager passes
// them), as absolute local paths in their order; options and other addresses are left out.
QStringList launchFiles(const QStringList &arguments);
