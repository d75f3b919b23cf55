#pragma once

#include <QString>

// What the last understood answer of the update service said; all empty at start.
struct UpdateInfo
{
    QString version; // field 4
    QString link;    // field 5: the download page
    QString hint;    // field 6: the update label's hint
    QString extra;   // field 7, kept only when not empty
};

// One answer of the update service, read from the block between the first "{{" and the next "}}"
// with nine fields separated by ",,".
struct UpdateAnswer
{
    enum class Kind {
        NoBlock,       // no answer, or no block in it: try again later
        BadFieldCount, // a block without exactly nine fields
        Quit,          // field 3 is "1": the program ends
        Understood,
    };
    Kind kind = Kind::NoBlock;
    QString version;
    QString link;
    QString hint;
    QString extra;
};

namespace UpdateRules {

inline const QString kOwnVersion = QStringLiteral("1.4");
inline constexpr int kFieldCount = 9;

UpdateAnswer parseAnswer(const QString &body);
// The version field as a single-precision number (0 when it is not a number) against our own.
bool isNewerVersion(const QString &version);
// Stores an understood answer: version, link and hint always, extra only when not empty.
void store(UpdateInfo &info, const UpdateAnswer &answer);
// The address a click on the update label opens: "https://" links as they are, every other one
// with exactly one "http://" in front. Empty when the result is no http or https URL with a host.
QString updatePageAddress(const QString &link);

} // namespace UpdateRules
