#pragma once

#include "store/source_record.h"

#include <QString>

#include <vector>

// How many stored sources each check result has.
struct StatusCounts
{
    qint64 total = 0;
    qint64 valid = 0;
    qint64 failed = 0;
    qint64 timedOut = 0;
    qint64 unchecked = 0;
};

// The pages built into the program, shown where no page address was set at build time.
namespace LocalPages {

StatusCounts countStatuses(const std::vector<SourceRow> &rows);
// The side panel: the counts by check result.
QString sidePanel(const StatusCounts &counts);
// The web window's pages: 1 live TV, 2 DJ player.
QString webWindowPage(int page);

} // namespace LocalPages
