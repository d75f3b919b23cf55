#pragma once

#include <QString>

// The addresses set when the program was built. Empty texts mean: no update request, and the
// built-in page in place of the maker's.
namespace WebAddresses {
QString updateService();
QString productName();
QString adPage();
QString liveTvPage();
QString djPage();
} // namespace WebAddresses
