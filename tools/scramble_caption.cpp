// Prints the stored (scrambled) form of each caption text given on the command line, made with
// the program's key and mask, for pasting into src/app/stored_text.cpp.
#include "base/stored_text.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QString key = QString::fromLatin1(StoredText::kCaptionKey);
    const QStringList texts = app.arguments().mid(1);
    for (const QString &text : texts)
        out << StoredText::encode(text, key) << '\n';
    return texts.isEmpty() ? 2 : 0;
}
